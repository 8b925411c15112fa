# Two commands set everything up on a fresh Debian machine: `make demo` and `make test`.
# Run as root they install what is missing with apt; otherwise they say what to install.

BUILD       ?= build
JOBS        ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
PACKAGES    := cmake make g++ asn1c libgtest-dev libgmock-dev libbenchmark-dev libssl-dev socat tshark zlib1g-dev

.PHONY: all deps configure build test demo sanitize tsan tsafety bench clean

all: build

deps:
	@missing=""; \
	for p in $(PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing:$$missing"; \
	    echo "wireshark-common wireshark-common/install-setuid boolean false" | debconf-set-selections; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing >/dev/null || exit 1; \
	  else \
	    echo "Missing packages:$$missing"; echo "Install them with: sudo apt-get install$$missing"; exit 1; \
	  fi; \
	fi

configure: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The report tests open pages in a real browser (headless Chromium).
test: PACKAGES += chromium
test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The main job: a recorded modem capture replayed to KPIs (after the first host program on its inputs), then
# drawn as a drive-test report, whose path it prints. The build is quiet (its log goes to
# $(BUILD)/demo-build.log and is shown only when it fails).
demo:
	@$(MAKE) -s --no-print-directory configure
	@echo "== building (log: $(BUILD)/demo-build.log)"
	@cmake --build $(BUILD) -j $(JOBS) >$(BUILD)/demo-build.log 2>&1 || { tail -n 40 $(BUILD)/demo-build.log; exit 1; }
	@echo "== mdmi-host tools/samples/first_inputs.txt"
	@MDMI_PROPERTIES=tools/samples/device.properties $(BUILD)/tools/mdmi-host tools/samples/first_inputs.txt
	@echo "== mdmi replay of the bundled capture (KPIs on standard output, the summary on standard error)"
	@tools/samples/demo.sh $(BUILD)
	@echo "== mdmi report of the bundled capture (one HTML page; open it in a browser)"
	@tools/samples/report.sh $(BUILD)

sanitize:
	$(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DCMAKE_BUILD_TYPE=Debug -DMDMI_SANITIZE=ON"

tsan: deps
	cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DMDMI_TSAN=ON >/dev/null
	cmake --build build-tsan -j $(JOBS)
	ctest --test-dir build-tsan --output-on-failure -j $(JOBS) -L threaded

# The lock contracts (GUARDED_BY, REQUIRES, ACQUIRED_BEFORE) of the library, checked by clang's analysis.
tsafety: PACKAGES += clang
tsafety: deps
	CC=clang CXX=clang++ cmake -S . -B build-tsafety -DCMAKE_BUILD_TYPE=Debug \
	  "-DCMAKE_CXX_FLAGS=-Wthread-safety -Wthread-safety-beta -Werror=thread-safety" >/dev/null
	cmake --build build-tsafety -j $(JOBS) --target mdmi

bench: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DMDMI_BENCH=ON >/dev/null
	cmake --build build-bench -j $(JOBS)
	@for b in $$(find build-bench/bench -mindepth 2 -maxdepth 2 -type f -executable | sort); do echo "== $$b"; "$$b" || exit 1; done

clean:
	rm -rf build build-asan build-tsan build-tsafety build-bench
