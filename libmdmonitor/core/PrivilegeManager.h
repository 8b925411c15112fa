// Privilege levels of monitor sessions, their idle expiry, and the table of client applications that may
// use the monitor. The two access codes are settings (system properties), never logged.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "mdmi_platform/export.h"

namespace libmdmonitor {

enum PRIVILEGE_LEVEL : uint32_t {
    PRIVILEGE_LEVEL_USER = 0,
    PRIVILEGE_LEVEL_MANAGER = 1,
    PRIVILEGE_LEVEL_MANAGER2 = 2,
};

// One platform a client application is authorized on: a model name or "all", an API level or "all".
struct AuthPlatform {
    const char* clientId;
    const char* platform;
    const char* apiLevel;
};

class MDMI_EXPORT PrivilegeManager {
public:
    // Properties holding the access codes; unset, the shipped codes apply.
    static constexpr const char* kAccessCode1Property = "persist.vendor.mdmonitor.access_code1";
    static constexpr const char* kAccessCode2Property = "persist.vendor.mdmonitor.access_code2";
    // Seconds a session may stay idle before its next action removes it.
    static constexpr long kSessionLifetime = 604800;

    PrivilegeManager();
    virtual ~PrivilegeManager();

    PRIVILEGE_LEVEL ToPrivilegeLevel(const char* name) const;
    static bool IsManagingUser(PRIVILEGE_LEVEL level) { return level > 0; }
    bool IsExpired(long accessTime) const;
    bool isAuthorized(const char* client) const;

private:
    struct CStrLess {
        bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
    };

    std::string levelOneAccessCode;
    std::string levelTwoAccessCode;
    std::map<const char*, std::vector<AuthPlatform>, CStrLess> m_clientTable;
};

}  // namespace libmdmonitor
