list(APPEND TRANSLATOR_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DnsClassifier.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HexDump.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OtaMessageTranslators.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PacketSubmit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PacketTranslators.cpp)
