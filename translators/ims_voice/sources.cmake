list(APPEND TRANSLATOR_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CallEventTranslators.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EmergencyCallStatistics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HandoverTranslators.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RtpTranslators.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SipEventTranslators.cpp)
