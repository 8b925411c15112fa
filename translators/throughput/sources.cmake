list(APPEND TRANSLATOR_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ThroughputObjects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsLists.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RlcUmDataPdu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CarrierSums.cpp)
