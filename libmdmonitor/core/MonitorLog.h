// The monitor's logging rule, from the bottom layer; the core defines monitorDebugLevel (MonitorLog.cpp).
#pragma once

#include "base/MonitorLogRule.h"
