// Reaches the plug-in the way a host does: libmdmi.so loaded with dlopen, initialize() once, inputs handed
// to translateKpi, and the trap message read back and its value decoded with asn1c.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EmMessage.h"
#include "KpiObj.h"
#include "TranslatorManagerBase.h"
#include "OCTET_STRING.h"
#include "asn_application.h"
#include "tools/common/PluginLoader.h"
#include "tools/common/TrapMessage.h"

namespace mdmi_test {

// The outcome of one translation: the entry point's result and, for result 1, the trap message.
struct Outcome {
    int result = -1;
    std::vector<uint8_t> message;
    TrapMessage trap;  // parsed when result is 1
    bool produced() const { return result == 1; }
};

// A decoded MDMI value, freed with its descriptor.
template <typename T>
class Decoded {
public:
    Decoded(asn_TYPE_descriptor_t* d, T* v) : m_d(d), m_v(v) {}
    ~Decoded() {
        if (m_v != nullptr) m_d->free_struct(m_d, m_v, 0);
    }
    Decoded(Decoded&& o) noexcept : m_d(o.m_d), m_v(o.m_v) { o.m_v = nullptr; }
    Decoded(const Decoded&) = delete;
    Decoded& operator=(const Decoded&) = delete;
    explicit operator bool() const { return m_v != nullptr; }
    T* operator->() const { return m_v; }
    T& operator*() const { return *m_v; }
    T* get() const { return m_v; }

private:
    asn_TYPE_descriptor_t* m_d;
    T* m_v;
};

class PluginHarness {
public:
    // The process-wide plug-in, loaded and initialized on first use.
    static PluginHarness& Get();

    const PluginLoader& plugin() const { return m_plugin; }
    TranslatorManagerBase* manager() const { return m_plugin.manager(); }
    BaseTranslator* translator(int kpiType) const { return manager()->getTranslator(kpiType); }

    Outcome icdRecord(int kpiType, uint16_t id, uint8_t version, const std::vector<uint8_t>& body,
                      unsigned long time = 1);
    Outcome icdEvent(int kpiType, uint16_t id, uint8_t version, const std::vector<uint8_t>& body,
                     uint8_t headerVersion = 2, unsigned long time = 1);
    // An ICD frame exactly as given (header included), e.g. one cut short.
    Outcome icdFrame(int kpiType, const std::vector<uint8_t>& frame, unsigned long time = 1);
    // An AP-side record (version included at offset 0).
    Outcome ap(int kpiType, uint32_t id, const std::vector<uint8_t>& record, uint8_t sim = 0, unsigned long time = 1);
    Outcome em(int kpiType, const EmMessage& message, unsigned long time = 1);
    Outcome value(int kpiType, uint32_t id, unsigned long time = 1);
    Outcome query(int kpiType, bool periodic, unsigned char index = 0, unsigned long time = 1);

    // Decodes the value of a produced trap message with the KPI's own ASN.1 type; empty when it fails.
    template <typename T>
    Decoded<T> decode(int kpiType, const Outcome& outcome) {
        asn_TYPE_descriptor_t* d = descriptor(kpiType);
        return Decoded<T>(d, static_cast<T*>(decodeRaw(d, outcome)));
    }
    asn_TYPE_descriptor_t* descriptor(int kpiType) const;

    // Sets the payload size limit of the KPI through setPacketPayloadSize with its OID.
    int setPayloadSize(int kpiType, unsigned int size);

private:
    PluginHarness();
    ~PluginHarness();
    Outcome finish(int result, KpiObj& obj) const;
    static void* decodeRaw(asn_TYPE_descriptor_t* d, const Outcome& outcome);

    PluginLoader m_plugin;
};

// Little-endian record builder for test inputs.
class Bytes {
public:
    Bytes() = default;
    explicit Bytes(size_t zeros) : m_b(zeros, 0) {}
    Bytes& u8(uint64_t v) { return put(v, 1); }
    Bytes& u16(uint64_t v) { return put(v, 2); }
    Bytes& u32(uint64_t v) { return put(v, 4); }
    Bytes& u64(uint64_t v) { return put(v, 8); }
    Bytes& raw(const std::vector<uint8_t>& v) { m_b.insert(m_b.end(), v.begin(), v.end()); return *this; }
    Bytes& text(const std::string& s) { m_b.insert(m_b.end(), s.begin(), s.end()); return *this; }
    Bytes& zeros(size_t n) { m_b.insert(m_b.end(), n, 0); return *this; }
    // Overwrites at an offset, growing the record as needed.
    Bytes& at(size_t offset, uint64_t v, int width) {
        if (m_b.size() < offset + width) m_b.resize(offset + width, 0);
        for (int i = 0; i < width; ++i) m_b[offset + i] = static_cast<uint8_t>(v >> (8 * i));
        return *this;
    }
    const std::vector<uint8_t>& vec() const { return m_b; }
    operator const std::vector<uint8_t>&() const { return m_b; }

private:
    Bytes& put(uint64_t v, int width) {
        for (int i = 0; i < width; ++i) m_b.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    std::vector<uint8_t> m_b;
};

// The integers of an asn1c SEQUENCE OF INTEGER list.
template <typename List>
std::vector<long> Ints(const List& list) {
    std::vector<long> out;
    for (int i = 0; i < list.count; ++i) out.push_back(*list.array[i]);
    return out;
}

inline std::string Text(const OCTET_STRING_t& s) {
    return std::string(reinterpret_cast<const char*>(s.buf), s.buf == nullptr ? 0 : static_cast<size_t>(s.size));
}

}  // namespace mdmi_test
