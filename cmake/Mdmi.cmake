# mdmi_component(NAME SOURCES... [LIBS ...]): one folder's code as a static PIC library that is linked whole
# into libmdmi.so. Tests link the component (and what it needs) directly.
function(mdmi_component name)
  cmake_parse_arguments(C "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${C_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${MDMI_WARNINGS})
  target_link_libraries(${name} PUBLIC mdmi_platform ${C_LIBS})
  set_property(GLOBAL APPEND PROPERTY MDMI_COMPONENTS ${name})
endfunction()
