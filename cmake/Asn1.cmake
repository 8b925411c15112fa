# Compiles the MDMI ASN.1 modules under asn1/ with asn1c into the build tree (never into git) and builds
# libmdmi_asn1.so: the ASN.1 runtime and every generated MDMI type, with default visibility, the way a
# device's platform ships them.
find_program(ASN1C asn1c REQUIRED)
file(GLOB MDMI_ASN1_MODULES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/asn1/*.asn1)
list(SORT MDMI_ASN1_MODULES)
set(MDMI_ASN1_OUT ${CMAKE_BINARY_DIR}/asn1gen)

# Regenerate only when a module changed: a stamp holds the hash of all modules.
set(_asn1_hash "")
foreach(m ${MDMI_ASN1_MODULES})
  file(SHA256 ${m} _h)
  string(APPEND _asn1_hash "${_h}")
endforeach()
string(SHA256 _asn1_hash "${_asn1_hash}")
set(_stamp ${MDMI_ASN1_OUT}/.stamp)
if(EXISTS ${_stamp})
  file(READ ${_stamp} _old)
else()
  set(_old "")
endif()
if(NOT _old STREQUAL _asn1_hash)
  file(REMOVE_RECURSE ${MDMI_ASN1_OUT})
  file(MAKE_DIRECTORY ${MDMI_ASN1_OUT})
  execute_process(
    COMMAND ${ASN1C} -fcompound-names -fincludes-quoted ${MDMI_ASN1_MODULES}
    WORKING_DIRECTORY ${MDMI_ASN1_OUT}
    RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "asn1c failed on the MDMI modules:\n${_err}")
  endif()
  file(REMOVE ${MDMI_ASN1_OUT}/converter-sample.c ${MDMI_ASN1_OUT}/Makefile.am.sample)
  file(WRITE ${_stamp} "${_asn1_hash}")
endif()

file(GLOB MDMI_ASN1_SOURCES ${MDMI_ASN1_OUT}/*.c)
add_library(mdmi_asn1 SHARED ${MDMI_ASN1_SOURCES})
set_target_properties(mdmi_asn1 PROPERTIES C_VISIBILITY_PRESET default)
target_include_directories(mdmi_asn1 SYSTEM PUBLIC ${MDMI_ASN1_OUT})
target_compile_options(mdmi_asn1 PRIVATE -w)
# The runtime's debug hook is an empty function whose arguments still run (formatting every tag it
# encodes or decodes); a macro that discards them takes that work off every translation.
target_compile_options(mdmi_asn1 PRIVATE -include ${CMAKE_SOURCE_DIR}/cmake/asn1_no_debug.h)
# The asn1c runtime shifts negative values and copies empty buffers in ways UBSan reports; it is not our
# code, so it keeps AddressSanitizer only.
if(MDMI_SANITIZE)
  target_compile_options(mdmi_asn1 PRIVATE -fno-sanitize=undefined)
endif()
target_compile_definitions(mdmi_asn1 PUBLIC _DEFAULT_SOURCE)
