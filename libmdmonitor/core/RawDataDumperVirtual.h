// The host's raw data dumper: the core starts and stops it with the trap flow and hands it every frame.
#pragma once

#include <cstdint>

#include "mdmi_platform/export.h"

namespace libmdmonitor {

class MDMI_EXPORT RawDataDumperVirtual {
public:
    virtual ~RawDataDumperVirtual() = default;
    virtual void StartDump() = 0;
    virtual void StopDump() = 0;
    virtual void DumpData(const uint8_t* data, uint32_t length, const char* path) = 0;
};

}  // namespace libmdmonitor
