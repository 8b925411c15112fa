list(APPEND TRANSLATOR_SOURCES ${CMAKE_CURRENT_LIST_DIR}/MacEventTranslators.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MacRecordTranslators.cpp ${CMAKE_CURRENT_LIST_DIR}/MacStatefulTranslators.cpp)
