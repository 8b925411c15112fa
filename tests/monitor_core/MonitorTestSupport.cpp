#include "MonitorTestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

namespace monitor_test {

using namespace libmdmonitor;

namespace {

// Creates one prefix per slash, then the full path: "/a/b" tries "/", "/a" and "/a/b". Results are
// ignored because folders that already exist make mkdir fail harmlessly.
void MakeDirs(const std::string& path) {
    for (size_t pos = 1; pos != std::string::npos; pos = path.find('/', pos + 1)) {
        mkdir(path.substr(0, pos).c_str(), 0755);
    }
    mkdir(path.c_str(), 0755);
}

// Overwrites n bytes that must already exist, since indexing does not grow the vector. Bytes of
// value above n are dropped: 0x1234 with n = 2 becomes 34 12.
void PutLE(Bytes& b, size_t at, uint64_t value, size_t n) {
    for (size_t i = 0; i < n; ++i) b[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

void AppendLE(Bytes& b, uint64_t value, size_t n) {
    for (size_t i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Made at static initialisation, before any decoder or core looks for its files.
struct DeviceRoot {
    std::string path;
    DeviceRoot() {
        // A writable array, because mkdtemp replaces the X characters in place; the unique name
        // keeps parallel test processes apart.
        char templ[] = "/tmp/mdmi_monitor_core_XXXXXX";
        path = mkdtemp(templ);
        // The last argument replaces any value inherited from the environment.
        setenv("MDMI_SYSROOT", path.c_str(), 1);
        MakeDirs(path + "/vendor/etc/mddb");
        MakeDirs(path + "/vendor/etc/firmware");
        MakeDirs(path + "/sdcard/Download");
        MakeDirs(path + "/data/vendor/md_mon/MdmDump");
        std::ifstream in(std::string(MDMI_SOURCE_DIR) + "/tests/fixtures/layout/mdm_layout_desc_kvn_nr16.dat",
                         std::ios::binary);
        std::ofstream out(path + "/vendor/etc/mddb/mdm_layout_desc_kvn_nr16.dat", std::ios::binary);
        out << in.rdbuf();
    }
    // Runs at process exit, as the one instance is a function-local static. A failed removal is
    // only reported and does not change the test result.
    ~DeviceRoot() {
        const std::string command = "rm -rf '" + path + "'";
        if (std::system(command.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", path.c_str());
    }
};

// Built on first use, so a static initialiser in another source file can ask for the root before
// this file's own globals are set up.
DeviceRoot& Root() {
    static DeviceRoot root;
    return root;
}
// Forces the root into being even when no test asks for its path, since the environment variable
// has to be set regardless.
const DeviceRoot& g_rootAtStart = Root();

constexpr const char* kEmFilterDevicePath = "/vendor/etc/firmware/em_filter_kvn_nr16.bin";

}  // namespace

const std::string& SysRoot() { return Root().path; }

// devicePath has to start with a slash, because it is appended to the root as it stands.
std::string WriteDeviceFile(const std::string& devicePath, const Bytes& bytes) {
    const std::string full = SysRoot() + devicePath;
    MakeDirs(full.substr(0, full.rfind('/')));
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return full;
}

void RemoveDeviceFile(const std::string& devicePath) { unlink((SysRoot() + devicePath).c_str()); }

// A file that cannot be opened gives an empty vector, the same as an empty file.
Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes MakeEmFilterImage() {
    Bytes image(kEmFilterImageSize, 0);
    PutLE(image, 0, 0xE5CFDBACu, 4);
    // The length leaves out 16 bytes of the image: 2304 - 16 = 2288, stored as F0 08.
    PutLE(image, 6, kEmFilterImageSize - 16, 2);
    return image;
}

void InstallEmFilterImage(const Bytes& image) { WriteDeviceFile(kEmFilterDevicePath, image); }
void RemoveEmFilterImage() { RemoveDeviceFile(kEmFilterDevicePath); }

Bytes PrimitiveFrame(uint32_t msgId, uint8_t simField, size_t len, uint8_t fill) {
    // At least 8 bytes, so the ID at offsets 4 to 7 fits even when len is smaller; bytes 0, 1 and
    // 3 keep the fill value.
    Bytes frame(len < 8 ? 8 : len, fill);
    frame[2] = simField;
    PutLE(frame, 4, msgId, 4);
    return frame;
}

Bytes IndexTraceFrame(uint32_t traceId, uint64_t globalId, const Bytes& ota) {
    // Sized once and written in place: growing it piecewise makes the optimiser see out-of-bounds paths.
    constexpr size_t kOtaBlock = 16;
    // The block starts at 16 and has 10 bytes of its own before the OTA data, so 3 OTA bytes give
    // a 29-byte frame with the data at offset 26.
    Bytes frame(kOtaBlock + 10 + ota.size(), 0);
    PutLE(frame, 4, traceId, 4);
    PutLE(frame, kOtaBlock, 0x8D9A9A8Fu, 4);  // OTA block marker 8F 9A 9A 8D
    PutLE(frame, kOtaBlock + 4, 2, 2);
    PutLE(frame, kOtaBlock + 6, globalId, 2);
    PutLE(frame, kOtaBlock + 8, ota.size(), 2);
    std::copy(ota.begin(), ota.end(), frame.begin() + kOtaBlock + 10);
    return frame;
}

Bytes TimeInfoFrame(uint32_t rtosTime) {
    Bytes frame = {0x01, 0x02, 0, 0, 0, 0, 0x07, 0x08};
    PutLE(frame, 2, rtosTime, 4);
    return frame;
}

Bytes ICDFrame(uint8_t byte0, uint16_t id, size_t bodyLen) {
    Bytes frame(16 + bodyLen, 0xAB);
    frame[0] = byte0;
    frame[1] = 3;
    PutLE(frame, 2, bodyLen, 2);
    // True only for byte0 = 0x10, low nibble 0 and high nibble 1. The ID then sits at offset 4
    // instead of 6, and the other slot gets 0x5555, so a reader using the wrong offset gets a
    // recognisable value.
    const bool eventV1 = (byte0 & 0x0F) == 0 && (byte0 >> 4) == 1;
    PutLE(frame, eventV1 ? 4 : 6, id, 2);
    PutLE(frame, eventV1 ? 6 : 4, 0x5555, 2);  // the frame number, where the ID is not
    PutLE(frame, 8, 123456789, 8);
    return frame;
}

Bytes DHLRecord(uint8_t type, const Bytes& payload, uint8_t header) {
    Bytes record = {0xAC, 0xDB, 0xCF, 0xE5, header, type};
    AppendLE(record, payload.size(), 2);
    // The four extra bytes sit between length and payload and are not counted in the length: a
    // 3-byte payload makes 11 bytes without them and 15 with them.
    if (header & 0x20) AppendLE(record, 0xEEEEEEEE, 4);
    record.insert(record.end(), payload.begin(), payload.end());
    return record;
}

Bytes McpTrapFrame(TRAP_TYPE type, const Bytes& payload) {
    Bytes frame = {0xAE, 0xCD, 0xE8, 0xF4, 0xAC, 0xCA};
    // The outer length covers the type byte, the 4-byte inner length and the payload: 10 payload
    // bytes give 15 outside and 10 inside.
    AppendLE(frame, 5 + payload.size(), 4);
    frame.push_back(static_cast<uint8_t>(type));
    AppendLE(frame, payload.size(), 4);
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

// ---- RecordingController ----

MDM_LOG_CONTROL_RETCODE RecordingController::Entry(MDM_LOG_CONTROL_CMD cmd, unsigned int version,
                                                    const void* payload, void* userData) {
    // userData must be the controller itself; a static function has no other way to reach it.
    auto* self = static_cast<RecordingController*>(userData);
    // Gate and delay both come before m_mutex is taken, so a held or slow call does not block
    // Take, WaitRecorded or other commands.
    self->PassGate(cmd);
    if (const long us = self->m_latencyUs.load()) {
        // A small linear congruential step per call is enough to spread the times.
        const unsigned draw = self->m_latencySeed.fetch_add(1) * 1103515245u + 12345u;
        // Yields 0 to us inclusive. With a latency of 200 the first seed, 1, draws 1103527590;
        // shifted right by 8 and taken modulo 201 that is 8 microseconds.
        std::this_thread::sleep_for(std::chrono::microseconds((draw >> 8) % static_cast<unsigned>(us + 1)));
    }
    std::lock_guard<std::mutex> lock(self->m_mutex);
    SentCommand sent{cmd, version, payload != nullptr, {}, {}};
    const uint8_t* p = static_cast<const uint8_t*>(payload);
    auto copy = [&](size_t n) { sent.payload.assign(p, p + n); };
    if (p != nullptr) {
        switch (cmd) {
            case MDM_LOG_CTRL_START:
            case MDM_LOG_CTRL_SET_IP_PAYLOAD_FORMAT:
                copy(1);
                break;
            case MDM_LOG_CTRL_ICD_LOG_REQUEST:
                copy(2);
                break;
            case MDM_LOG_CTRL_SET_EM_FILTER: {
                copy(sizeof(MDM_EM_FILTER_PAYLOAD));
                const auto* em = static_cast<const MDM_EM_FILTER_PAYLOAD*>(payload);
                // The buffer belongs to the caller and may be gone when the test looks, so its
                // contents are copied during the call. The pointer kept inside sent.payload must
                // not be followed later.
                sent.pointedTo.assign(em->buffer, em->buffer + em->length);
                break;
            }
            case MDM_LOG_CTRL_SET_ICD_FILTER: {
                copy(sizeof(MDM_ICD_FILTER_PAYLOAD));
                const auto* icd = static_cast<const MDM_ICD_FILTER_PAYLOAD*>(payload);
                sent.pointedTo.assign(icd->bitmask, icd->bitmask + icd->bitmaskSize);
                break;
            }
            case MDM_LOG_CTRL_ICD_LOG_REQUEST_BATCH: {
                copy(sizeof(MDM_ICD_LOG_REQUEST_BATCH_PAYLOAD));
                const auto* batch = static_cast<const MDM_ICD_LOG_REQUEST_BATCH_PAYLOAD*>(payload);
                // Each ID is widened to 8 bytes, so three IDs give 24 bytes.
                for (uint32_t i = 0; i < batch->count; ++i) AppendLE(sent.pointedTo, batch->ids[i], 8);
                break;
            }
            case MDM_LOG_CTRL_GET_ICD_RANGE:
                // This command is a query: the answer is written into the caller's record, before
                // the copy, so the recorded payload shows the ranges handed back.
                std::memcpy(const_cast<void*>(payload), &self->m_ranges, sizeof self->m_ranges);
                copy(sizeof(MDM_ICD_RANGE_PAYLOAD));
                break;
            default:
                break;
        }
    }
    self->m_sent.push_back(std::move(sent));
    self->m_recorded.notify_all();
    // A command is recorded whatever its answer; one without a configured answer gets OK.
    auto it = self->m_answers.find(cmd);
    return it == self->m_answers.end() ? MDM_LOG_CTRL_RET_OK : it->second;
}

void RecordingController::SetAnswer(MDM_LOG_CONTROL_CMD cmd, MDM_LOG_CONTROL_RETCODE answer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers[cmd] = answer;
}

void RecordingController::SetRanges(const MDM_ICD_RANGE_PAYLOAD& ranges) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ranges = ranges;
}

// Swapping empties the list under the lock, so WaitRecorded counts from zero afterwards.
std::vector<SentCommand> RecordingController::Take() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<SentCommand> out;
    out.swap(m_sent);
    return out;
}

bool RecordingController::WaitRecorded(MDM_LOG_CONTROL_CMD cmd, size_t n, int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_recorded.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        return static_cast<size_t>(std::count_if(m_sent.begin(), m_sent.end(),
                                                 [&](const SentCommand& c) { return c.cmd == cmd; })) >= n;
    });
}

void RecordingController::SetLatency(std::chrono::microseconds latency) { m_latencyUs = latency.count(); }

// Clears both flags, so a Release left from an earlier hold cannot let this one through. Arm it
// before the command is sent, and call Release from a thread other than the held one.
void RecordingController::HoldNext(MDM_LOG_CONTROL_CMD cmd) {
    std::lock_guard<std::mutex> lock(m_gateMutex);
    m_holdCmd = cmd;
    m_held = false;
    m_released = false;
}

bool RecordingController::WaitHeld(int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_gateMutex);
    return m_gateCond.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_held; });
}

void RecordingController::Release() {
    std::lock_guard<std::mutex> lock(m_gateMutex);
    m_released = true;
    m_gateCond.notify_all();
}

void RecordingController::PassGate(MDM_LOG_CONTROL_CMD cmd) {
    std::unique_lock<std::mutex> lock(m_gateMutex);
    if (!m_holdCmd || *m_holdCmd != cmd) return;
    // Disarmed on arrival, so further calls with the same command pass straight through.
    m_holdCmd.reset();
    m_held = true;
    m_gateCond.notify_all();
    // Waiting gives up m_gateMutex, which lets WaitHeld and Release in. If Release came first, the
    // call goes on at once.
    m_gateCond.wait(lock, [&] { return m_released; });
}

// Drains the record through Take, so the payloads are lost.
std::vector<MDM_LOG_CONTROL_CMD> RecordingController::TakeCommands() {
    std::vector<MDM_LOG_CONTROL_CMD> cmds;
    for (const SentCommand& c : Take()) cmds.push_back(c.cmd);
    return cmds;
}

// ---- RecordingClient ----

::android::hardware::Return<void> RecordingClient::trapCallback(const ::android::hardware::hidl_vec<uint8_t>& data) {
    std::function<void()> onDelivery;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A dead client answers with a transport error and does not record the frame.
        if (m_dead) return ::android::hardware::Status::fromStatusT(::android::DEAD_OBJECT);
        m_frames.emplace_back(data.begin(), data.end());
        m_cond.notify_all();
        onDelivery = m_onDelivery;
    }
    // Called on a copy after the lock is dropped, so the hook may use Count, WaitFrames or Die
    // without deadlocking.
    if (onDelivery) onDelivery();
    return ::android::hardware::Void();
}

void RecordingClient::OnDelivery(std::function<void()> f) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_onDelivery = std::move(f);
}

// Frames are copied, not drained, so n counts from the client's creation. On timeout the result
// holds fewer than n.
std::vector<Bytes> RecordingClient::WaitFrames(size_t n, int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cond.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_frames.size() >= n; });
    return m_frames;
}

size_t RecordingClient::Count() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_frames.size();
}

void RecordingClient::Die() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_dead = true;
}

}  // namespace monitor_test
