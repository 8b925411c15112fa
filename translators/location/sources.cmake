list(APPEND TRANSLATOR_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/LocationTranslators.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LppMessageTranslator.cpp)
