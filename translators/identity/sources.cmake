list(APPEND TRANSLATOR_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CellIdentityTranslators.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeviceValueTranslators.cpp)
