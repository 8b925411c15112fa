list(APPEND TRANSLATOR_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/SyncSignalTranslators.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ControlChannelTranslators.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SharedChannelTranslators.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DciTranslator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LinkAndPagingTranslators.cpp)
