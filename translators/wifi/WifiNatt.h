// The exported NAT keep-alive submit function: the packet time of a Wi-Fi NAT-T keep-alive packet record as
// a WifiNatKeepAliveEvent. The label and the result flag are not used.
#pragma once

#include "KpiObj.h"
#include "mdmi_platform/export.h"

MDMI_EXPORT void submitWifiNattEvent(const char* label, KpiObj& kpiObj, const void* record, void* asnDescriptor,
                                     bool& result);
