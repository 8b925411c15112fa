# Two commands set everything up on a fresh Debian machine: `make demo` and `make test`.
# Run as root they install what is missing with apt; otherwise they say what to install.

BUILD       ?= build
JOBS        ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
PACKAGES    := cmake make g++ asn1c libgtest-dev libgmock-dev libbenchmark-dev socat tshark zlib1g-dev libpcap-dev \
               python3 android-liblog-dev android-libutils-dev android-libboringssl-dev

.PHONY: all deps configure build test demo sanitize tsan tsafety bench fuzz unsigned-char aarch64 aarch64-sanitize clean

all: build

# $(call apt_install,PACKAGES): installs the missing ones with apt when run as root, else names them.
define apt_install
	@missing=""; \
	for p in $(1); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing:$$missing"; \
	    echo "wireshark-common wireshark-common/install-setuid boolean false" | debconf-set-selections; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing >/dev/null || exit 1; \
	  else \
	    echo "Missing packages:$$missing"; echo "Install them with: sudo apt-get install$$missing"; exit 1; \
	  fi; \
	fi
endef

deps:
	$(call apt_install,$(PACKAGES))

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

# ASan and UBSan, with plain char unsigned as it is on arm64: the one build checks both (make test checks
# signed char).
sanitize:
	$(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DCMAKE_BUILD_TYPE=Debug -DMDMI_SANITIZE=ON \
	  -DCMAKE_C_FLAGS=-funsigned-char -DCMAKE_CXX_FLAGS=-funsigned-char"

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

# The whole suite with plain char unsigned, as it is on arm64: a result that changes with it is a fault.
unsigned-char:
	$(MAKE) test BUILD=build-uchar \
	  CMAKE_FLAGS="-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS=-funsigned-char -DCMAKE_CXX_FLAGS=-funsigned-char"

# The cross build for 64-bit ARM in build-aarch64/, every test run under qemu-user. The cross compiler and
# the emulator are installed on the host; the target's libraries are Debian's arm64 packages unpacked into
# build-aarch64-sysroot/, which leaves the host's packages as they are.
AARCH64_BUILD         ?= build-aarch64
AARCH64_SYSROOT       := $(CURDIR)/build-aarch64-sysroot
AARCH64_HOST_PACKAGES := g++-aarch64-linux-gnu qemu-user-static
AARCH64_PACKAGES      := libc6 libstdc++6 libasan8 libubsan1 libgtest-dev libgmock-dev zlib1g-dev libpcap-dev \
                         android-liblog-dev android-libutils-dev android-libboringssl-dev

aarch64: deps
	$(call apt_install,$(AARCH64_HOST_PACKAGES))
	cmake/toolchains/debian-sysroot.sh arm64 $(AARCH64_SYSROOT) $(AARCH64_PACKAGES)
	cmake -S . -B $(AARCH64_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake \
	  -DMDMI_TARGET_SYSROOT=$(AARCH64_SYSROOT) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(AARCH64_BUILD) -j $(JOBS)
	ctest --test-dir $(AARCH64_BUILD) --output-on-failure -j $(JOBS)

# ASan and UBSan on the cross build, under the emulator; LeakSanitizer cannot stop the threads of a process
# that qemu-user runs, so leaks are left to make sanitize.
aarch64-sanitize:
	ASAN_OPTIONS=detect_leaks=0 $(MAKE) aarch64 AARCH64_BUILD=build-aarch64-asan \
	  CMAKE_FLAGS="-DCMAKE_BUILD_TYPE=Debug -DMDMI_SANITIZE=ON"

# The libFuzzer targets under fuzz/ (clang, ASan and UBSan; build-fuzz/), each run FUZZ_SECONDS on a copy of
# its seed corpus, JOBS at a time.
FUZZ_SECONDS ?= 30
fuzz: PACKAGES += clang libclang-rt-14-dev
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMDMI_FUZZ=ON >/dev/null
	cmake --build build-fuzz -j $(JOBS) --target fuzz_targets
	fuzz/run.sh build-fuzz $(FUZZ_SECONDS) $(JOBS)

clean:
	rm -rf build build-asan build-tsan build-tsafety build-bench build-fuzz build-uchar build-aarch64 \
	  build-aarch64-asan build-aarch64-sysroot
