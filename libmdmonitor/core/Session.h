// One client session of the monitor core: its privilege, when it last acted, its trap sender, and the
// latest time-information frame it has not been sent yet.
#pragma once

#include <cstdint>
#include <vector>

#include "libmdmonitor/core/PrivilegeManager.h"
#include "libmdmonitor/transport/TrapSender.h"
#include "mdmi_platform/export.h"

namespace libmdmonitor {

class MDMI_EXPORT Session {
public:
    Session();
    virtual ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    PRIVILEGE_LEVEL privilegeLevel = PRIVILEGE_LEVEL_USER;
    int64_t accessTime = 0;
    TrapSender trapSender;
    std::vector<uint8_t> pendingTimeInfo;
};

}  // namespace libmdmonitor
