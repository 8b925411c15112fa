list(APPEND TRANSLATOR_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PucchTranslators.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PuschTranslators.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SrsTranslators.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RandomAccessTranslators.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PowerAndTimingTranslators.cpp)
