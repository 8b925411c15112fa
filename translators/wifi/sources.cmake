list(APPEND TRANSLATOR_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/WifiConnectionTranslators.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WifiEventTranslators.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WifiInfoTranslators.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WifiScanTranslator.cpp)
