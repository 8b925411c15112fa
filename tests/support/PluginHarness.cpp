/*
 * Turns test inputs into calls of the loaded plug-in and its answers into Outcome values. The
 * input methods each fill a local KpiObj through translateKpi or queryKpi and hand it to finish(),
 * which copies the message out and parses it when the result is 1. decodeRaw() later turns the
 * parsed value into an asn1c structure for the Decoded wrapper. One shared instance holds the
 * library, so translator state and payload limits carry over from one test to the next in a
 * process.
 */
#include "support/PluginHarness.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "IcdFrame.h"
#include "KpiSource.h"

namespace mdmi_test {

PluginHarness& PluginHarness::Get() {
    static PluginHarness harness;
    return harness;
}

PluginHarness::PluginHarness() {
    // Without the library no test can run, so a failed load ends the process here instead of
    // failing test by test.
    if (!m_plugin.load(MDMI_LIBRARY_PATH)) {
        std::fprintf(stderr, "cannot load %s: %s\n", MDMI_LIBRARY_PATH, m_plugin.error().c_str());
        std::abort();
    }
    m_plugin.initialize();
}

// The host calls finalize() once at the end.
PluginHarness::~PluginHarness() {
    // Runs before the member m_plugin is destroyed, so the loader still exists during the call.
    if (m_plugin.finalize != nullptr) m_plugin.finalize();
}

Outcome PluginHarness::finish(int result, KpiObj& obj) const {
    Outcome out;
    out.result = result;
    size_t n = 0;
    // Bytes are copied for every result, not just 1, so tests can check that a refused input left
    // no message. Parsing uses this copy because obj is a local of the calling method and ends
    // with it.
    const uint8_t* bytes = obj.GetByteArray(n);
    if (bytes != nullptr) out.message.assign(bytes, bytes + n);
    if (result == 1) ParseTrapMessage(out.message.data(), out.message.size(), out.trap);
    return out;
}

Outcome PluginHarness::icdFrame(int kpiType, const std::vector<uint8_t>& frame, unsigned long time) {
    KpiObj obj;
    int r = m_plugin.translateKpi(kpiType, 0, 0, time, KPI_SOURCE_ICD, obj, frame.size(), frame.data(), nullptr);
    return finish(r, obj);
}

Outcome PluginHarness::icdRecord(int kpiType, uint16_t id, uint8_t version, const std::vector<uint8_t>& body,
                                 unsigned long time) {
    return icdFrame(kpiType, MakeIcdFrame(true, 0, version, id, 0, 0, body), time);
}

Outcome PluginHarness::icdEvent(int kpiType, uint16_t id, uint8_t version, const std::vector<uint8_t>& body,
                                uint8_t headerVersion, unsigned long time) {
    return icdFrame(kpiType, MakeIcdFrame(false, headerVersion, version, id, 0, 0, body), time);
}

Outcome PluginHarness::ap(int kpiType, uint32_t id, const std::vector<uint8_t>& record, uint8_t sim,
                          unsigned long time) {
    // An empty record goes in as a null pointer with size 0, since data() of an empty vector need
    // not be null. The context carries the SIM index and lives on the stack for the length of the
    // call.
    KpiObj obj;
    TranslateContext context{sim};
    int r = m_plugin.translateKpi(kpiType, id, 0, time, KPI_SOURCE_AP, obj, record.size(),
                                  record.empty() ? nullptr : record.data(), &context);
    return finish(r, obj);
}

Outcome PluginHarness::em(int kpiType, const EmMessage& message, unsigned long time) {
    KpiObj obj;
    // The pointer is to the message object itself, not to serialized bytes, so the size is passed
    // as 0.
    int r = m_plugin.translateKpi(kpiType, 0, 0, time, KPI_SOURCE_EM, obj, 0, &message, nullptr);
    return finish(r, obj);
}

Outcome PluginHarness::value(int kpiType, uint32_t id, unsigned long time) {
    KpiObj obj;
    int r = m_plugin.translateKpi(kpiType, id, 0, time, KPI_SOURCE_PLUGIN, obj, 0, nullptr, nullptr);
    return finish(r, obj);
}

Outcome PluginHarness::query(int kpiType, bool periodic, unsigned char index, unsigned long time) {
    KpiObj obj;
    int r = m_plugin.queryKpi(periodic, time, kpiType, index, obj, nullptr);
    return finish(r, obj);
}

asn_TYPE_descriptor_t* PluginHarness::descriptor(int kpiType) const {
    BaseTranslator* t = translator(kpiType);
    return t == nullptr ? nullptr : const_cast<asn_TYPE_descriptor_t*>(t->asnDescriptor());
}

void* PluginHarness::decodeRaw(asn_TYPE_descriptor_t* d, const Outcome& outcome) {
    if (d == nullptr || !outcome.produced() || outcome.trap.value == nullptr) return nullptr;
    void* value = nullptr;
    asn_dec_rval_t rv = ber_decode(nullptr, d, &value, outcome.trap.value, outcome.trap.valueLength);
    // Bytes left over after the value count as a failure, as does a decode error. ber_decode may
    // leave a partly filled structure behind in either case, so it is freed here; on success the
    // caller owns it.
    if (rv.code != RC_OK || rv.consumed != outcome.trap.valueLength) {
        d->free_struct(d, value, 0);
        return nullptr;
    }
    return value;
}

int PluginHarness::setPayloadSize(int kpiType, unsigned int size) {
    BaseTranslator* t = translator(kpiType);
    // Returns -1 without calling the plug-in when the KPI has no translator or the translator has
    // no OID to address it by.
    if (t == nullptr || t->objId() == nullptr) return -1;
    return m_plugin.setPacketPayloadSize(*t->objId(), size);
}

}  // namespace mdmi_test
