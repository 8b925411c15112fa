# The Android platform libraries Debian packages (android-liblog-dev, android-libutils-dev,
# android-libboringssl-dev): the device's liblog, libutils (RefBase, sp, wp) and BoringSSL's libcrypto.
# Debian keeps them in <libdir>/android with their headers in <includedir>/android; a cross build finds
# the target's copies in its sysroot through CMAKE_FIND_ROOT_PATH.
#   android::log      __android_log_print, __android_log_is_loggable, __android_log_set_logger
#   android::utils    android::RefBase, sp, wp, status_t
#   android::crypto   BoringSSL's libcrypto
find_path(ANDROID_INCLUDE_DIR android/log.h PATH_SUFFIXES android)
find_library(ANDROID_LIBLOG NAMES log PATH_SUFFIXES android)
if(NOT ANDROID_INCLUDE_DIR OR NOT ANDROID_LIBLOG)
  message(FATAL_ERROR "Android liblog not found: install android-liblog-dev (make deps does)")
endif()
# The other two sit beside liblog; looking only there keeps OpenSSL's libcrypto out.
get_filename_component(ANDROID_LIBDIR ${ANDROID_LIBLOG} DIRECTORY)
find_library(ANDROID_LIBUTILS NAMES utils PATHS ${ANDROID_LIBDIR} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
find_library(ANDROID_LIBCRYPTO NAMES crypto PATHS ${ANDROID_LIBDIR} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT ANDROID_LIBUTILS OR NOT EXISTS ${ANDROID_INCLUDE_DIR}/utils/RefBase.h)
  message(FATAL_ERROR "Android libutils not found: install android-libutils-dev (make deps does)")
endif()
if(NOT ANDROID_LIBCRYPTO OR NOT EXISTS ${ANDROID_INCLUDE_DIR}/openssl/is_boringssl.h)
  message(FATAL_ERROR "BoringSSL not found: install android-libboringssl-dev (make deps does)")
endif()

foreach(lib log utils crypto)
  string(TOUPPER ${lib} _upper)
  add_library(android::${lib} SHARED IMPORTED)
  # Imported include folders are system folders: the AOSP headers are not held to our warnings.
  set_target_properties(android::${lib} PROPERTIES
    IMPORTED_LOCATION ${ANDROID_LIB${_upper}}
    INTERFACE_INCLUDE_DIRECTORIES ${ANDROID_INCLUDE_DIR})
endforeach()
set_target_properties(android::utils PROPERTIES INTERFACE_LINK_LIBRARIES android::log)
