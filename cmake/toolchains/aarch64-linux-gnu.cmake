# Cross build for 64-bit ARM Linux with Debian's cross compiler (g++-aarch64-linux-gnu). The target's
# libraries (GoogleTest, the Android libraries, and the C and C++ runtimes the programs run with) come from
# a private sysroot of Debian's arm64 packages, MDMI_TARGET_SYSROOT (make aarch64 unpacks it with
# cmake/toolchains/debian-sysroot.sh); the programs and tests run under qemu-user with that sysroot as
# their root, so no binfmt_misc registration is needed.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# try_compile projects read this file again; they get the sysroot passed on.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MDMI_TARGET_SYSROOT)
if(NOT MDMI_TARGET_SYSROOT OR NOT IS_DIRECTORY "${MDMI_TARGET_SYSROOT}/usr/lib/aarch64-linux-gnu")
  message(FATAL_ERROR "MDMI_TARGET_SYSROOT must name the arm64 sysroot (make aarch64 makes it)")
endif()

# Libraries and headers from the sysroot only; programs (asn1c, the emulator) from the host.
set(CMAKE_FIND_ROOT_PATH "${MDMI_TARGET_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler links against its own C library; what the sysroot's libraries need in turn (libutils' own
# dependencies, and the folder libbacktrace's runpath names) is found there.
set(_target_libdirs
  "${MDMI_TARGET_SYSROOT}/usr/lib/aarch64-linux-gnu/android"
  "${MDMI_TARGET_SYSROOT}/usr/lib/aarch64-linux-gnu"
  "${MDMI_TARGET_SYSROOT}/lib/aarch64-linux-gnu"
  "${MDMI_TARGET_SYSROOT}/usr/lib/p7zip")
string(JOIN ":" _rpath_link ${_target_libdirs})
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-rpath-link,${_rpath_link}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Wl,-rpath-link,${_rpath_link}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-Wl,-rpath-link,${_rpath_link}")

# ctest, test discovery and the tests that start our programs all go through it.
find_program(MDMI_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${MDMI_QEMU_AARCH64}" -L "${MDMI_TARGET_SYSROOT}")
