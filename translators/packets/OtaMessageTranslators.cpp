// The LTE RRC, NAS, MAC, RLC and PDCP message reports, from the modem's OTA ICD records.
#include <algorithm>
#include <cstring>

#include "MacMessageReport.h"
#include "NasMessageReport.h"
#include "Pdcp-OTA-Message.h"
#include "RlcMessageReport.h"
#include "RrcMessageReport.h"
#include "translators/common/IcdInput.h"
#include "translators/common/Layer2Record.h"
#include "translators/common/Translator.h"

namespace {

constexpr uint16_t kRrcRecord = 0x7102;
constexpr uint16_t kNasRecord = 0x7180;

// Selects a version 1 record of ours. A record without a body, or one whose fields run past the
// delivered bytes, yields nothing and clears the result flag.
bool OtaRecord(BaseTranslator& t, uint16_t id, RecordReader& body) {
    return mdmi::IcdBody(t, TRAP_TYPE_ICD_RECORD, id, 1, mdmi::Nothing::ClearResult, body);
}

// RRC and NAS record header: release at 1, major and minor version nibbles at 2.
struct MessageVersion {
    long release, major, minor;
};

MessageVersion ReadMessageVersion(RecordReader& r) {
    const uint8_t version = r.u8(2);
    return {r.u8(1), static_cast<long>(bits(version, 4, 7)), static_cast<long>(bits(version, 0, 3))};
}

// The message bytes: the u16 length at 6 and the bytes from 8 (null when they run past the record).
const uint8_t* MessageBytes(RecordReader& r, uint16_t& length) {
    length = r.u16(6);
    return r.bytes(8, length);
}

using mdmi::Layer2Entries;
using mdmi::SetLayer2Versions;

// A layer-2 record's header; false (result flag cleared) when the record ends inside it.
bool HeaderRead(BaseTranslator& t, const Layer2Entries& entries) {
    if (!entries.headerRead()) {
        t.m_result = false;
        return false;
    }
    return true;
}

// MAC records: uplink 0x7084 and downlink 0x7083 differ in entry size and field positions.
struct MacLayout {
    uint16_t id;
    size_t entrySize;
    unsigned codeLow, codeHigh;  // the 3-bit field of the first word
    size_t countWord;            // the word whose bits 26-31 count the PDU bytes
    size_t pdu;
    long direction;
};

constexpr MacLayout kMacUplink{mdmi::layer2::kMacUplinkRecord, mdmi::layer2::kMacUplinkEntry, 26, 28, 8, 12,
                               Pkt_Direction_uplink};
constexpr MacLayout kMacDownlink{mdmi::layer2::kMacDownlinkRecord, mdmi::layer2::kMacDownlinkEntry, 22, 24, 12, 16,
                                 Pkt_Direction_downlink};
constexpr size_t kMacMaxPdu = 32;

enum class Next { GoOn, Stop };

// Unlike the other records, another id or version goes on to the next MAC record, while a missing body
// ends the call.
Next TranslateMacRecord(BaseTranslator& t, KpiObj& kpiObj, const MacLayout& layout) {
    if (!(t.CheckICD(TRAP_TYPE_ICD_RECORD, layout.id) & 1)) return Next::GoOn;
    if (t.GetICDMsgPtr() == nullptr) {
        t.m_result = false;
        return Next::Stop;
    }
    if (t.GetICDVersion() != 1) return Next::GoOn;
    RecordReader r(t.GetICDMsgPtr(), t.GetICDMsgLength());
    const Layer2Entries entries(r, layout.entrySize);
    if (!HeaderRead(t, entries)) return Next::Stop;
    mdmi::AsnValue<MacMessageReport_t> report(t.asnDescriptor());
    for (size_t i = 0; i < entries.count(); ++i) {
        RecordReader entry = entries.entry(i);
        const uint32_t w = entry.u32(0);
        const size_t count = std::min<size_t>(bits(entry.u32(layout.countWord), 26, 31), kMacMaxPdu);
        const uint8_t* pdu = entry.bytes(layout.pdu, count);
        if (!entry.ok()) {
            t.m_result = false;
            return Next::Stop;
        }
        auto* e = mdmi::AppendNew<Pkt_MacMessage_t>(report->list);
        if (e == nullptr) return Next::Stop;
        e->systemFrameNumber = static_cast<long>(bits(w, 0, 9));
        e->subframeNumber = static_cast<long>(bits(w, 10, 13));
        SetLayer2Versions(*e, entries.header());
        e->direction = layout.direction;
        e->threeBitCode = static_cast<long>(bits(w, layout.codeLow, layout.codeHigh));
        if (!mdmi::SetOctets(e->pdu, pdu, count)) return Next::Stop;
    }
    report.encodeInto(kpiObj);
    return Next::GoOn;
}

constexpr size_t kRlcPdu = 12;
constexpr size_t kPdcpPdu = 3, kPdcpMaxPdu = 8;

// The RLC report lives for the life of the library: each translation fills it, encodes it and empties
// it again. The host serialises translations, so it is never in use twice at once.
RlcMessageReport_t g_rlcReport;

// One translation's use of the RLC report; the descriptor must not be null.
class RlcReportInUse {
public:
    explicit RlcReportInUse(const asn_TYPE_descriptor_t* descriptor) : m_descriptor(descriptor) {}
    ~RlcReportInUse() {
        AsnEncoder::FreeAsnBuf(m_descriptor, &g_rlcReport);
        std::memset(&g_rlcReport, 0, sizeof g_rlcReport);
    }
    RlcReportInUse(const RlcReportInUse&) = delete;
    RlcReportInUse& operator=(const RlcReportInUse&) = delete;

    RlcMessageReport_t* operator->() { return &g_rlcReport; }
    void encodeInto(KpiObj& kpiObj) {
        size_t length = 0;
        const unsigned char* bytes = AsnEncoder::Encode(m_descriptor, &g_rlcReport, length);
        if (bytes != nullptr) kpiObj.SetByteArray(bytes, length);
    }

private:
    const asn_TYPE_descriptor_t* m_descriptor;
};

}  // namespace

MDMI_TRANSLATOR(rrcOtaMessage) {
    RecordReader r;
    if (!OtaRecord(*this, kRrcRecord, r)) return;
    const uint8_t kind = r.u8(3);
    const MessageVersion version = ReadMessageVersion(r);
    uint16_t length = 0;
    const uint8_t* message = MessageBytes(r, length);
    if (!r.ok() || kind == 8) {
        m_result = false;
        return;
    }
    mdmi::AsnValue<RrcMessageReport_t> v(asnDescriptor());
    v->releaseVersion = version.release;
    v->majorVersion = version.major;
    v->minorVersion = version.minor;
    v->messageKind = kind;
    if (!mdmi::SetOctets(v->message, message, length)) return;
    v.encodeInto(kpiObj);
}

MDMI_TRANSLATOR(nasOtaMessage) {
    RecordReader r;
    if (!OtaRecord(*this, kNasRecord, r)) return;
    const MessageVersion version = ReadMessageVersion(r);
    const uint8_t descriptor1 = r.u8(3), descriptor2 = r.u8(4), descriptor3 = r.u8(5);
    uint16_t length = 0;
    const uint8_t* message = MessageBytes(r, length);
    if (!r.ok()) {
        m_result = false;
        return;
    }
    mdmi::AsnValue<NasMessageReport_t> v(asnDescriptor());
    v->releaseVersion = version.release;
    v->majorVersion = version.major;
    v->minorVersion = version.minor;
    v->descriptor1 = descriptor1;
    v->descriptor2 = descriptor2;
    v->descriptor3 = descriptor3;
    if (!mdmi::SetOctets(v->message, message, length)) return;
    v.encodeInto(kpiObj);
}

// The uplink record first, then the downlink record, each its own report.
MDMI_TRANSLATOR(macOtaMessages) {
    if (TranslateMacRecord(*this, kpiObj, kMacUplink) == Next::Stop) return;
    TranslateMacRecord(*this, kpiObj, kMacDownlink);
}

MDMI_TRANSLATOR(rlcOtaMessages) {
    RecordReader r;
    if (!OtaRecord(*this, mdmi::layer2::kRlcRecord, r)) return;
    const Layer2Entries entries(r, mdmi::layer2::kRlcEntry);
    if (!HeaderRead(*this, entries)) return;
    if (entries.count() == 0) {
        m_result = false;
        return;
    }
    if (asnDescriptor() == nullptr) return;
    RlcReportInUse report(asnDescriptor());
    for (size_t i = 0; i < entries.count(); ++i) {
        RecordReader entry = entries.entry(i);
        const uint32_t w = entry.u32(0);
        const uint16_t count = entry.u16(10);
        // The count is taken as given: a PDU longer than the entry's 16 bytes runs on into the record,
        // and one that runs past the delivered record yields no value.
        const uint8_t* pdu = entry.ok() ? r.bytes(entries.offset(i) + kRlcPdu, count) : nullptr;
        if (pdu == nullptr) {
            m_result = false;
            return;
        }
        auto* e = mdmi::AppendNew<Pkt_RlcMessage_t>(report->list);
        if (e == nullptr) return;
        SetLayer2Versions(*e, entries.header());
        e->direction = static_cast<long>(bits(w, 0, 0) + 1);
        e->bit1 = static_cast<long>(bits(w, 1, 1) + 1);
        e->bit8 = static_cast<long>(bits(w, 8, 8) + 1);
        e->bit9 = static_cast<long>(bits(w, 9, 9) + 1);
        e->bit10 = static_cast<long>(bits(w, 10, 10));
        if (!mdmi::SetOctets(e->pdu, pdu, count)) return;
    }
    report.encodeInto(kpiObj);
}

MDMI_TRANSLATOR(pdcpOtaMessage) {
    RecordReader r;
    if (!OtaRecord(*this, mdmi::layer2::kPdcpRecord, r)) return;
    const Layer2Entries entries(r, mdmi::layer2::kPdcpEntry);
    if (!HeaderRead(*this, entries)) return;
    if (entries.count() == 0) {
        m_result = false;
        return;
    }
    mdmi::AsnValue<Pdcp_OTA_Message_t> report(asnDescriptor());
    for (size_t i = 0; i < entries.count(); ++i) {
        RecordReader entry = entries.entry(i);
        const uint32_t v = entry.u24(0);
        const size_t count = std::min<size_t>(bits(v, 20, 23), kPdcpMaxPdu);
        const uint8_t* pdu = entry.bytes(kPdcpPdu, count);
        if (!entry.ok()) {
            m_result = false;
            return;
        }
        auto* e = mdmi::AppendNew<Pkt_PdcpMessage_t>(report->list);
        if (e == nullptr) return;
        SetLayer2Versions(*e, entries.header());
        e->bit7 = static_cast<long>(bits(v, 7, 7) + 1);
        e->bit15 = static_cast<long>(bits(v, 15, 15) + 1);
        e->bit6 = static_cast<long>(bits(v, 6, 6) + 1);
        e->bit8 = static_cast<long>(bits(v, 8, 8) + 1);
        e->bits17to19 = static_cast<long>(bits(v, 17, 19));
        e->bits0to5 = static_cast<long>(bits(v, 0, 5));
        if (!mdmi::SetOctets(e->pdu, pdu, count)) return;
    }
    report.encodeInto(kpiObj);
}
