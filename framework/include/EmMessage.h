// A modem EM message as the translators see it: fields read by path. The framework needs no layout of its
// own: the tools provide a view backed by the layout decoder, tests a map-backed one.
#pragma once

#include "mdmi_platform/export.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class MDMI_EXPORT EmMessage {
public:
    virtual ~EmMessage() = default;
    // The message name, for example "MSG_ID_EM_L4C_MDMI_RAT_INFO_IND".
    virtual const char* name() const = 0;
    // The integer field at the path; false when the message has no such field.
    virtual bool getInt(const char* path, int64_t& value) const = 0;
    // The bytes of the field at the path, at most max of them; null (length 0) when absent.
    virtual const uint8_t* getBuf(const char* path, size_t max, size_t& length) const = 0;
    // The whole raw message (peer buffer or payload) and its length; null when there is none.
    virtual const uint8_t* raw(size_t& length) const = 0;
    // The SIM the message came from (0 to 3).
    virtual int simIndex() const = 0;
};

// An EM message built field by field, for tests and simple hosts.
class MDMI_EXPORT MapEmMessage : public EmMessage {
public:
    explicit MapEmMessage(std::string name, int sim = 0) : m_name(std::move(name)), m_sim(sim) {}

    MapEmMessage& setInt(const std::string& path, int64_t value) { m_ints[path] = value; return *this; }
    MapEmMessage& setBuf(const std::string& path, std::vector<uint8_t> bytes) {
        m_bufs[path] = std::move(bytes);
        return *this;
    }
    MapEmMessage& setRaw(std::vector<uint8_t> bytes) { m_raw = std::move(bytes); m_hasRaw = true; return *this; }

    const char* name() const override { return m_name.c_str(); }
    bool getInt(const char* path, int64_t& value) const override {
        auto it = m_ints.find(path);
        if (it == m_ints.end()) return false;
        value = it->second;
        return true;
    }
    const uint8_t* getBuf(const char* path, size_t max, size_t& length) const override {
        length = 0;
        auto it = m_bufs.find(path);
        if (it == m_bufs.end() || it->second.empty()) return nullptr;
        length = it->second.size() < max ? it->second.size() : max;
        return it->second.data();
    }
    const uint8_t* raw(size_t& length) const override {
        length = m_hasRaw ? m_raw.size() : 0;
        return m_hasRaw && !m_raw.empty() ? m_raw.data() : nullptr;
    }
    int simIndex() const override { return m_sim; }

private:
    std::string m_name;
    int m_sim;
    std::map<std::string, int64_t> m_ints;
    std::map<std::string, std::vector<uint8_t>> m_bufs;
    std::vector<uint8_t> m_raw;
    bool m_hasRaw = false;
};
