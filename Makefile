# Two commands set everything up on a fresh Debian machine: `make demo` and `make test`.
# Run as root they install what is missing with apt; otherwise they say what to install.

BUILD       ?= build
JOBS        ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
PACKAGES    := cmake make g++ asn1c libgtest-dev libgmock-dev libbenchmark-dev socat \
               android-liblog-dev android-libutils-dev android-libboringssl-dev

.PHONY: all deps configure build test demo sanitize tsan bench clean

all: build

deps:
	@missing=""; \
	for p in $(PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing:$$missing"; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing >/dev/null || exit 1; \
	  else \
	    echo "Missing packages:$$missing"; echo "Install them with: sudo apt-get install$$missing"; exit 1; \
	  fi; \
	fi

configure: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The main job: a recorded modem capture replayed to KPIs (after the first host program on its inputs).
demo: build
	@echo "== mdmi-host tools/samples/first_inputs.txt"
	MDMI_PROPERTIES=tools/samples/device.properties $(BUILD)/tools/mdmi-host tools/samples/first_inputs.txt
	@echo "== mdmi replay of the bundled capture"
	tools/samples/demo.sh $(BUILD)

sanitize:
	$(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DCMAKE_BUILD_TYPE=Debug -DMDMI_SANITIZE=ON"

tsan: deps
	cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DMDMI_TSAN=ON >/dev/null
	cmake --build build-tsan -j $(JOBS)
	ctest --test-dir build-tsan --output-on-failure -j $(JOBS) -L threaded

bench: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DMDMI_BENCH=ON >/dev/null
	cmake --build build-bench -j $(JOBS)
	@for b in $$(find build-bench/bench -mindepth 2 -maxdepth 2 -type f -executable | sort); do echo "== $$b"; "$$b" || exit 1; done

clean:
	rm -rf build build-asan build-tsan build-bench
