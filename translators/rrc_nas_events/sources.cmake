list(APPEND TRANSLATOR_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/RrcEventTranslators.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NasEventTranslators.cpp)
