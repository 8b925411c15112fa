// Subscriber lists and the subscribe and unsubscribe handlers.
#include <algorithm>

#include "libmdmonitor/core/MonitorCore.h"
#include "libmdmonitor/core/MonitorLog.h"
#include "libmdmonitor/decoder/FrameDecoder.h"

namespace libmdmonitor {

namespace {

// Ordered so that entry c holds the category whose CategoryIndex is c. The handlers index this
// array and their per-category arrays with the same number, so a reordering here would send one
// category's range under another's name.
constexpr ICD_CATEGORY kICDCategories[] = {ICD_CATEGORY_LTE, ICD_CATEGORY_NR, ICD_CATEGORY_IMS, ICD_CATEGORY_4};

bool IsICDType(TRAP_TYPE type) { return type == TRAP_TYPE_ICD_RECORD || type == TRAP_TYPE_ICD_EVENT; }

// Index of the category in kICDCategories, or -1.
int CategoryIndex(ICD_CATEGORY category) {
    // The categories run from 1 to 4, so the index is the value less one: ICD_CATEGORY_IMS (3)
    // gives 2. ICD_CATEGORY_UNKNOW (5) lies past the upper bound and gives -1, which callers must
    // test before indexing.
    return category >= ICD_CATEGORY_LTE && category <= ICD_CATEGORY_4 ? static_cast<int>(category) - 1 : -1;
}

// An OTA or EM message ID the layout names; without a layout decoder no message ID is known.
bool IsKnownMessageId(FrameDecoder* decoder, TRAP_TYPE type, unsigned long id) {
    // A true result also proves that the decoder is not null. The handlers rely on this when they
    // dereference it later without a test of their own.
    if (decoder != nullptr && decoder->GetMsgString(type, id) != nullptr) return true;
    MDM_LOGE("Failed to subscribe trap. No such message id: [%lu] for type: [%lu]", id, static_cast<unsigned long>(type));
    return false;
}

}  // namespace

// ---- subscriber lists ----

MonitorCore::SubscriberMap* MonitorCore::ICDMap(TRAP_TYPE type, ICD_CATEGORY category) {
    // Two maps per category lie side by side, records first and events second. An IMS event gives
    // 2 * 2 + 1 = 5, and the indices run from 0 to 7. A bad category or a type that is not ICD
    // gives null, so each caller tests the pointer.
    const int c = CategoryIndex(category);
    if (c < 0 || !IsICDType(type)) return nullptr;
    return &m_icdSubscriptions[c * 2 + (type == TRAP_TYPE_ICD_EVENT ? 1 : 0)];
}

const MonitorCore::SubscriberMap* MonitorCore::ICDMap(TRAP_TYPE type, ICD_CATEGORY category) const {
    // The cast is sound because the other overload only picks an address and changes nothing; the
    // caller gets the map back as const.
    return const_cast<MonitorCore*>(this)->ICDMap(type, category);
}

// Records the session under the message for one SIM, at most once. Because a repeat is dropped,
// the length of the list is the number of different sessions that want the message, which
// GetEMSubscribeCount reports. A SIM index out of range is ignored.
void MonitorCore::AddEMSubscribeCount(unsigned long msgId, unsigned long sessionId, unsigned int simIdx) {
    if (simIdx >= kSimCount) return;
    SubscriberMap& map = m_emSubscriptions[simIdx];
    auto it = map.find(msgId);
    if (it == map.end()) {
        map.emplace(msgId, std::vector<unsigned long>{sessionId});
        MDM_LOGD("AddEMSubscribeCount: Add new msgID with session record for msgId = [%lu], simIdx = %d, "
                 "seesionId = [%lu]",
                 msgId, simIdx, sessionId);
        return;
    }
    for (unsigned long id : it->second) {
        MDM_LOGD("AddEMSubscribeCount: Search session id for msgId = [%lu], simIdx = %d, find seesionId = [%lu]",
                 msgId, simIdx, id);
        if (id == sessionId) {
            MDM_LOGD("AddEMSubscribeCount: msgId = [%lu], simIdx = %d, seesionId = [%lu] is already in", msgId,
                     simIdx, sessionId);
            return;
        }
    }
    // Reached only when the scan above did not find the session, which keeps the list free of
    // duplicates.
    it->second.push_back(sessionId);
    MDM_LOGD("AddEMSubscribeCount: Add new session record for msgId = [%lu], simIdx = %d, seesionId = [%lu]",
             msgId, simIdx, sessionId);
}

// Undoes AddEMSubscribeCount for one session. An unknown message, a session not in the list and a
// SIM index out of range all leave the map as it was.
void MonitorCore::RemoveEMSubscribeCount(unsigned long msgId, unsigned long sessionId, unsigned int simIdx) {
    if (simIdx >= kSimCount) return;
    SubscriberMap& map = m_emSubscriptions[simIdx];
    auto it = map.find(msgId);
    if (it == map.end()) return;
    std::vector<unsigned long>& list = it->second;
    for (auto e = list.begin(); e != list.end();) {
        if (*e == sessionId) {
            MDM_LOGD("RemoveEMSubscribeCount: Remove msgId = [%lu], simIdx = %d, seesionId = [%lu]", msgId, simIdx,
                     sessionId);
            // erase invalidates the iterator, so the loop goes on from the one it returns and
            // steps forward itself only when nothing was removed.
            e = list.erase(e);
        } else {
            ++e;
        }
    }
    // An entry is kept only while at least one session is in it. The list reference dangles once
    // the entry is erased, so it must not be used after this.
    if (list.empty()) {
        map.erase(it);
        MDM_LOGD("RemoveEMSubscribeCount: Remove msgId = [%lu] entry in map for simIdx = %d", msgId, simIdx);
    }
}

// Gives 0 for an unknown message and for a SIM index out of range alike. The handlers take 0 as
// the sign that the EM filter has to be sent again.
size_t MonitorCore::GetEMSubscribeCount(unsigned long msgId, unsigned int simIdx) const {
    size_t count = 0;
    if (simIdx < kSimCount) {
        auto it = m_emSubscriptions[simIdx].find(msgId);
        if (it != m_emSubscriptions[simIdx].end()) count = it->second.size();
    }
    MDM_LOGD("GetEMSubscribeCountInAllSim: msgId = [%lu], count = %zu", msgId, count);
    return count;
}

// Same scheme as the EM lists, but with the map chosen by type and category instead of by SIM. The
// ID is not checked against the category here; the handlers pass the one CheckICDIdCategory gave
// for it.
void MonitorCore::AddICDSubscribeCount(TRAP_TYPE type, ICD_CATEGORY category, unsigned long id,
                                       unsigned long sessionId) {
    SubscriberMap* map = ICDMap(type, category);
    if (map == nullptr) return;
    auto it = map->find(id);
    if (it == map->end()) {
        map->emplace(id, std::vector<unsigned long>{sessionId});
        MDM_LOGD("AddICDSubscribeCount: Add new msgID with session record for msgId = [%lu],  seesionId = [%lu]", id,
                 sessionId);
        return;
    }
    for (unsigned long s : it->second) {
        MDM_LOGD("AddICDSubscribeCount: Search session id for msgId = [%lu], find seesionId = [%lu]", id, s);
        if (s == sessionId) {
            MDM_LOGD("AddICDSubscribeCount: msgId = [%lu], seesionId = [%lu] is already in", id, sessionId);
            return;
        }
    }
    it->second.push_back(sessionId);
    MDM_LOGD("AddICDSubscribeCount: Add new session record for msgId = [%lu], seesionId = [%lu]", id, sessionId);
}

void MonitorCore::RemoveICDSubscribeCount(TRAP_TYPE type, ICD_CATEGORY category, unsigned long id,
                                          unsigned long sessionId) {
    SubscriberMap* map = ICDMap(type, category);
    if (map == nullptr) return;
    auto it = map->find(id);
    if (it == map->end()) return;
    std::vector<unsigned long>& list = it->second;
    for (auto e = list.begin(); e != list.end();) {
        if (*e == sessionId) {
            MDM_LOGD("RemoveICDSubscribeCount: Remove msgId = [%lu], seesionId = [%lu]", id, sessionId);
            e = list.erase(e);
        } else {
            ++e;
        }
    }
    // Empty entries must go, because the minimum and maximum are read straight from the map's
    // keys. An entry left without sessions would keep the range wider than the live subscriptions.
    if (list.empty()) {
        map->erase(it);
        MDM_LOGD("RemoveICDSubscribeCount: Remove msgId = [%lu] entry in map.", id);
    }
}

// A combination that ICDMap refuses counts as having no subscribers, the same answer as for an ID
// without an entry.
size_t MonitorCore::GetICDSubscribeCount(TRAP_TYPE type, ICD_CATEGORY category, unsigned long id) const {
    const SubscriberMap* map = ICDMap(type, category);
    if (map == nullptr) return 0;
    auto it = map->find(id);
    const size_t count = it == map->end() ? 0 : it->second.size();
    MDM_LOGD("GetICDSubscribeCount: msgId = [%lu], count = %lu", id, static_cast<unsigned long>(count));
    return count;
}

// The map is ordered by ID, so its first key is the lowest subscribed one. With no subscriptions
// the result is 0xFFFFFFFF while the maximum is 0; a minimum above the maximum thus marks an empty
// range, and onUnsubscribeMultiTrap tests for exactly that.
unsigned long MonitorCore::GetICDSubscribeMinIDValue(TRAP_TYPE type, ICD_CATEGORY category) const {
    const SubscriberMap* map = ICDMap(type, category);
    if (map == nullptr || map->empty()) {
        const unsigned long value = 0xFFFFFFFFul;
        MDM_LOGE("GetICDSubscribeMinIDValue,type=%d, category=%d: return default value = %08lx", type,
                 static_cast<int>(category), value);
        return value;
    }
    return map->begin()->first;
}

// Counterpart of the minimum, read from the last key. The 0 for an empty map has to stay below the
// minimum's default, or an empty range could no longer be told from a real one.
unsigned long MonitorCore::GetICDSubscribeMaxIDValue(TRAP_TYPE type, ICD_CATEGORY category) const {
    const SubscriberMap* map = ICDMap(type, category);
    if (map == nullptr || map->empty()) {
        const unsigned long value = 0;
        MDM_LOGE("GetICDSubscribeMaxIDValue,type=%d, category=%d: return default value = %08lx", type,
                 static_cast<int>(category), value);
        return value;
    }
    return map->rbegin()->first;
}

// Reads both ends under one hold of m_lock, so they describe the same state of the list. The
// caller must not hold m_lock already, since the mutex is not recursive.
void MonitorCore::LockedICDRange(TRAP_TYPE type, ICD_CATEGORY category, unsigned long& minId,
                                 unsigned long& maxId) {
    MutexLock lock(m_lock);
    minId = GetICDSubscribeMinIDValue(type, category);
    maxId = GetICDSubscribeMaxIDValue(type, category);
}

// Adds up the subscriptions session by session, so an ID held by two sessions counts twice. That
// is enough for onSubscribeMultiTrap, which only asks whether the total is zero.
size_t MonitorCore::GetTypeSubscribedCount(TRAP_TYPE type) {
    size_t total = 0;
    std::vector<uint64_t> ids;
    for (const auto& entry : m_sessions) {
        if (entry.second == nullptr) continue;
        entry.second->trapSender.GetSubscriptionList(type, ids);
        total += ids.size();
        // Emptied between sessions so that one session's IDs cannot be counted again with the
        // next.
        ids.clear();
    }
    return total;
}

// ---- handlers ----

MONITOR_RETCODE MonitorCore::onSubscribeTrap(unsigned long doerId, unsigned long sessionId, TRAP_TYPE type,
                                             unsigned long id, bool icdFilterFlag) {
    // The address of the parameter serves as an array of one, so single and batch requests follow
    // the same path and give the same result codes.
    return onSubscribeMultiTrap(doerId, sessionId, type, &id, 1, icdFilterFlag);
}

MONITOR_RETCODE MonitorCore::onUnsubscribeTrap(unsigned long doerId, unsigned long sessionId, TRAP_TYPE type,
                                               unsigned long id, bool icdFilterFlag) {
    return onUnsubscribeMultiTrap(doerId, sessionId, type, &id, 1, icdFilterFlag);
}

// Updates the session's sender and the shared lists first, then tells the modem only what the
// change calls for. Whether an ID is new has to be judged before it is added. A bad ID is skipped
// without undoing the others: with one unknown ID among three, the other two are subscribed and
// the call still carries MONITOR_RET_NO_SUCH_ID.
MONITOR_RETCODE MonitorCore::onSubscribeMultiTrap(unsigned long doerId, unsigned long sessionId, TRAP_TYPE type,
                                                  unsigned long* ids, unsigned int count, bool icdFilterFlag) {
    MDM_LOGD("MonitorCore::onSubscribeMultiTrap, doerId = [%lu], sessionId = [%lu], type = [%d] , msgIdSize = [%d]",
             doerId, sessionId, type, static_cast<int>(count));
    // A null array becomes an empty request, so the loops never touch it, while the session and
    // the type are still checked.
    if (ids == nullptr) count = 0;
    // Held to the end: this request's filters reach the modem before any later change of the lists.
    MutexLock control(m_logControlLock);
    // Built after control and therefore destroyed before it, on the early return as well as at the
    // end.
    DoerCall call(*this, doerId, sessionId);
    if (call.Refused()) return call.Refusal();
    TrapSender& sender = call.Target()->trapSender;  // used only while the lock is held
    MONITOR_RETCODE result = MONITOR_RET_SUCCESS;
    FrameDecoder* decoder = Decoder();

    if (type == TRAP_TYPE_OTA || type == TRAP_TYPE_EM) {
        bool otaWasUnwanted = false;
        bool emFilterChanged = false;
        for (unsigned int i = 0; i < count; ++i) {
            const unsigned long id = ids[i];
            MDM_LOGD("MonitorCore::onSubscribeMultiTrap, msgId = [%lu]", id);
            if (!IsKnownMessageId(decoder, type, id)) {
                result = MONITOR_RET_NO_SUCH_ID;
                continue;
            }
            // Asked before Subscribe, as the count would no longer be zero afterwards. Only the
            // first OTA ID on an idle monitor sets the flag, so a batch switches OTA on once.
            if (type == TRAP_TYPE_OTA && GetTypeSubscribedCount(TRAP_TYPE_OTA) == 0) otaWasUnwanted = true;
            sender.Subscribe(type, id);
            uint64_t emId = 0;
            // The EM ID itself is not used further; the lookup only tells whether the message has
            // one. A message without it is subscribed in the sender but gets no entry in the EM
            // lists.
            if (type == TRAP_TYPE_EM && decoder->IsSupportedDEF() && decoder->GetEMIDByMsgID(id, emId)) {
                // All SIMs are checked before any is changed. One SIM without a subscriber for
                // this message is enough to need a new filter.
                for (unsigned int s = 0; s < kSimCount; ++s) {
                    if (GetEMSubscribeCount(id, s) == 0) {
                        emFilterChanged = true;
                        break;
                    }
                }
                for (unsigned int s = 0; s < kSimCount; ++s) AddEMSubscribeCount(id, sessionId, s);
            }
        }
        if (otaWasUnwanted) {
            // The lock is let go around the log control call and taken again before the shared
            // state is touched. A failure replaces an earlier MONITOR_RET_NO_SUCH_ID, and the
            // subscriptions made above are not taken back here.
            call.Unlock();
            if (LogControl(MDM_LOG_CTRL_OTA_ON) == MDM_LOG_CTRL_RET_FAIL) result = MONITOR_RET_LOG_CONTROL_FAILED;
            call.Lock();
        }
        if (emFilterChanged) SendEMFilter();
    } else if (type == TRAP_TYPE_PSTIME) {
        // This type has no message IDs, so 0 stands for the whole type and the ids passed in are
        // ignored, even when there are none.
        sender.Subscribe(TRAP_TYPE_PSTIME, 0);
    } else if (IsICDType(type)) {
        bool changed[4] = {};
        for (unsigned int i = 0; i < count; ++i) {
            const unsigned long id = ids[i];
            const ICD_CATEGORY category = CheckICDIdCategory(id);
            const int c = CategoryIndex(category);
            if (c < 0) {
                MDM_LOGE("Failed to subscribe icd trap. No such category for ICD message id: [%lu] for type: [%lu]",
                         id, static_cast<unsigned long>(type));
                result = MONITOR_RET_NO_SUCH_ID;
                continue;
            }
            MDM_LOGD("MonitorCore::onSubscribeMultiTrap, ICD msgId = [%lu] type = %d category = %s", id, type,
                     ToICDCategoryStr(category));
            sender.Subscribe(type, id);
            // Must come before the add, which makes the count at least one. An ID that some
            // session already holds leaves the filter as it is.
            if (GetICDSubscribeCount(type, category, id) == 0) changed[c] = true;
            AddICDSubscribeCount(type, category, id, sessionId);
        }
        // Without a connection the lists are still updated, but neither a filter nor a log request
        // is sent.
        if (GetConnectionCount() != 0) {
            for (int c = 0; c < 4; ++c) {
                if (!changed[c]) continue;
                // The range covers the category's whole list, not just this request. If 0x9005 and
                // 0x9100 are subscribed and 0x9050 is added, the range sent is 0x9005 to 0x9100.
                // Both ends are copied to locals before the lock is let go.
                const unsigned long minId = GetICDSubscribeMinIDValue(type, kICDCategories[c]);
                const unsigned long maxId = GetICDSubscribeMaxIDValue(type, kICDCategories[c]);
                call.Unlock();
                SendICDFilter(type, kICDCategories[c], minId, maxId, false, icdFilterFlag);
                call.Lock();
            }
            // Every ID of the request goes in, including those already subscribed. The vector is
            // filled before the unlock and then moved into the call.
            std::vector<unsigned long> request(ids, ids + count);
            call.Unlock();
            MDM_LOGE("onSubscribeMultiTrap: send ICD log request batch commands for ids in filter.");
            SendLogRequests(std::move(request));
            call.Lock();
        }
    } else {
        MDM_LOGE("Failed to subscribe trap. Bad type: [%d]", type);
        result = MONITOR_RET_BAD_TRAP_TYPE;
    }
    return call.Finish(result);
}

// Mirror of onSubscribeMultiTrap with the order reversed: an ID is removed first and its count
// read afterwards, so that zero means nobody is left. Skipped IDs and result codes work the same
// way.
MONITOR_RETCODE MonitorCore::onUnsubscribeMultiTrap(unsigned long doerId, unsigned long sessionId,
                                                    TRAP_TYPE type, unsigned long* ids, unsigned int count,
                                                    bool icdFilterFlag) {
    MDM_LOGD("MonitorCore::onUnsubscribeMultiTrap, doerId = [%lu], sessionId = [%lu], type = [%d]", doerId,
             sessionId, type);
    if (ids == nullptr) count = 0;
    // Held to the end: this request's filters reach the modem before any later change of the lists.
    MutexLock control(m_logControlLock);
    DoerCall call(*this, doerId, sessionId);
    if (call.Refused()) return call.Refusal();
    TrapSender& sender = call.Target()->trapSender;  // used only while the lock is held
    MONITOR_RETCODE result = MONITOR_RET_SUCCESS;
    FrameDecoder* decoder = Decoder();

    if (type == TRAP_TYPE_OTA || type == TRAP_TYPE_EM) {
        bool emFilterChanged = false;
        for (unsigned int i = 0; i < count; ++i) {
            const unsigned long id = ids[i];
            MDM_LOGD("MonitorCore::onUnsubscribeMultiTrap, msgId = [%lu]", id);
            if (!IsKnownMessageId(decoder, type, id)) {
                result = MONITOR_RET_NO_SUCH_ID;
                continue;
            }
            sender.Unsubscribe(type, id);
            uint64_t emId = 0;
            if (type == TRAP_TYPE_EM && decoder->IsSupportedDEF() && decoder->GetEMIDByMsgID(id, emId)) {
                // This session is taken off every SIM before any count is read; the other way
                // round, its own entry would hide that it was the last subscriber.
                for (unsigned int s = 0; s < kSimCount; ++s) RemoveEMSubscribeCount(id, sessionId, s);
                for (unsigned int s = 0; s < kSimCount; ++s) {
                    if (GetEMSubscribeCount(id, s) == 0) {
                        emFilterChanged = true;
                        break;
                    }
                }
            }
        }
        if (emFilterChanged) SendEMFilter();
    } else if (type == TRAP_TYPE_PSTIME) {
        sender.Unsubscribe(TRAP_TYPE_PSTIME, 0);
    } else if (IsICDType(type)) {
        // Taken before anything is removed, because the range may shrink. With 0x7010 and 0x7050
        // subscribed, removing 0x7050 leaves 0x7010 to 0x7010, which no longer covers the ID whose
        // bit has to be cleared.
        unsigned long earlierMin[4], earlierMax[4];
        for (int c = 0; c < 4; ++c) {
            earlierMin[c] = GetICDSubscribeMinIDValue(type, kICDCategories[c]);
            earlierMax[c] = GetICDSubscribeMaxIDValue(type, kICDCategories[c]);
        }
        bool changed[4] = {};
        for (unsigned int i = 0; i < count; ++i) {
            const unsigned long id = ids[i];
            const ICD_CATEGORY category = CheckICDIdCategory(id);
            const int c = CategoryIndex(category);
            if (c < 0) {
                MDM_LOGE("Failed to unsubscribe trap. No such ICD category for ICD message id: [%lu] for type: "
                         "[%lu]",
                         id, static_cast<unsigned long>(type));
                result = MONITOR_RET_NO_SUCH_ID;
                continue;
            }
            MDM_LOGD("MonitorCore::onUnsubscribeMultiTrap, ICD msgId = [%lu] type = %d category = %s", id, type,
                     ToICDCategoryStr(category));
            sender.Unsubscribe(type, id);
            RemoveICDSubscribeCount(type, category, id, sessionId);
            if (GetICDSubscribeCount(type, category, id) == 0) changed[c] = true;
        }
        if (GetConnectionCount() != 0) {
            // The old range, so that the bits of the removed IDs go out cleared.
            for (int c = 0; c < 4; ++c) {
                // A minimum above the maximum means the category had no subscriptions before this
                // request, so there is nothing to clear. This happens when an ID is unsubscribed
                // that nobody held, since its count is zero too.
                if (!changed[c] || earlierMin[c] > earlierMax[c]) continue;
                // The range sits in local arrays, so nothing shared is read while the lock is
                // free, and sender is not used again after this point.
                call.Unlock();
                SendICDFilter(type, kICDCategories[c], earlierMin[c], earlierMax[c], false, icdFilterFlag);
                call.Lock();
            }
        }
    } else {
        MDM_LOGE("Failed to subscribe trap. Bad type: [%d]", type);
        result = MONITOR_RET_BAD_TRAP_TYPE;
    }
    return call.Finish(result);
}

}  // namespace libmdmonitor
