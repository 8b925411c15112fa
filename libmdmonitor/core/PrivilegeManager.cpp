/*
 * Decides what a client of the monitor may do: it turns an access code into a privilege level,
 * tells whether a session has been idle too long, and checks a client ID against a fixed table.
 * The constructor reads both codes and groups the table rows by client ID; the other methods only
 * read that state, so a changed property takes effect only in a PrivilegeManager built afterwards.
 */
#include "libmdmonitor/core/PrivilegeManager.h"

#include "libmdmonitor/core/MonitorClock.h"
#include "libmdmonitor/core/MonitorLog.h"
#include "libmdmonitor/core/MonitorVocabulary.h"

namespace libmdmonitor {

namespace {

constexpr const char* kShippedAccessCode1 = "XbqTwzUfeHlkPsvJyaCdRi";
constexpr const char* kShippedAccessCode2 = "vYhuWqpLsxZcBnJfgkE";

// Client applications allowed to open monitor sessions.
constexpr AuthPlatform kAuthorizedClients[] = {
    {"com.korvane.mdmonitor", "all", "all"},
    {"com.korvane.mdmonitor.service", "all", "all"},
    {"com.korvane.engineermode", "all", "all"},
    {"com.korvane.modemlogger", "all", "all"},
    {"com.korvane.modemlogger", "KV6833", "30"},
    {"com.korvane.modemlogger", "KV6853", "30"},
    {"com.korvane.netdiag", "all", "all"},
    {"com.korvane.netdiag", "KV6877", "31"},
    {"com.korvane.fieldtest", "all", "all"},
    {"com.korvane.fieldtest", "KV6893", "31"},
    {"com.korvane.fieldtest", "KV6983", "33"},
    {"com.korvane.kpiagent", "all", "all"},
    {"com.korvane.kpiagent", "KV6879", "32"},
    {"com.korvane.drivetest", "all", "all"},
    {"com.korvane.drivetest", "KV6895", "33"},
    {"com.korvane.atci", "all", "all"},
    {"com.korvane.mdmi.host", "all", "all"},
    {"com.korvane.mdmi.host", "KV6985", "34"},
    {"com.korvane.qualitymonitor", "all", "all"},
};

}  // namespace

PrivilegeManager::PrivilegeManager()
    : levelOneAccessCode(getProperty(kAccessCode1Property, kShippedAccessCode1)),
      levelTwoAccessCode(getProperty(kAccessCode2Property, kShippedAccessCode2)) {
    // Rows with the same client ID gather in one vector, in table order: the fieldtest client ends
    // with three rows. The map keys are the literals' own pointers, which stay valid for the whole
    // process, and CStrLess compares their text, not their addresses.
    for (const AuthPlatform& row : kAuthorizedClients) {
        auto it = m_clientTable.find(row.clientId);
        if (it != m_clientTable.end()) {
            it->second.push_back(row);
            MDM_LOGV("push_back: %s-%s", row.clientId, row.platform);
        } else {
            m_clientTable.emplace(row.clientId, std::vector<AuthPlatform>{row});
            MDM_LOGV("insert: %s-%s", row.clientId, row.platform);
        }
    }
}

PrivilegeManager::~PrivilegeManager() = default;

// The match is exact and case-sensitive. The level one code is tested first, so it wins if both
// properties hold the same text; null or unmatched text gives USER.
PRIVILEGE_LEVEL PrivilegeManager::ToPrivilegeLevel(const char* name) const {
    if (name == nullptr) return PRIVILEGE_LEVEL_USER;
    if (levelOneAccessCode == name) return PRIVILEGE_LEVEL_MANAGER;
    if (levelTwoAccessCode == name) return PRIVILEGE_LEVEL_MANAGER2;
    return PRIVILEGE_LEVEL_USER;
}

bool PrivilegeManager::IsExpired(long accessTime) const {
    const int64_t now = MonitorNow();
    // The first test keeps a session alive when the clock has moved back behind accessTime. The
    // limit itself is still valid: 604800 idle seconds pass, 604801 expire.
    return now > accessTime && now - accessTime > kSessionLifetime;
}

bool PrivilegeManager::isAuthorized(const char* client) const {
    // Null must be stopped here, since the lookup runs strcmp on the key.
    if (client == nullptr) {
        MDM_LOGE("strange scenario: NULL client\n");
        return false;
    }
    return m_clientTable.find(client) != m_clientTable.end();
}

}  // namespace libmdmonitor
