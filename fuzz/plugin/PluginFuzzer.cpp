// The plug-in through its exported entry points, loaded with dlopen as a host loads it, driven from the
// trap tables so that every translator there is reached: ICD records and events (both header versions,
// fuzzed headers), raw ICD frames, AP records 0 to 35, EM messages with the layout's fields drawn from the
// input, plug-in values, queryKpi and the payload settings. Beyond not crashing: every result is one of the
// documented codes, and every trap message made parses, carries its KPI's OID, and holds a value that decodes
// as the KPI's ASN.1 type, within the type's constraints, and is DER (encoding the decoded value again gives
// the same bytes): a peer with a strict decoder takes it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "EmMessage.h"
#include "IcdFrame.h"
#include "KpiObj.h"
#include "asn_application.h"
#include "catalogue/Catalogue.h"
#include "common/FuzzSupport.h"
#include "common/LayoutFields.h"
#include "constraints.h"
#include "der_encoder.h"
#include "ber_decoder.h"
#include "tools/common/KpiRouter.h"
#include "tools/common/PluginLoader.h"
#include "tools/common/TrapMessage.h"

namespace {

// The one layout serves both the FrameDecoder and ReadLayoutFields at start-up, so the message ids
// that the two use come from the same source.
const std::string kLayout = MDMI_SOURCE_DIR "/tools/samples/mdm_layout_desc_sample.dat";

// Both objects are made once in LLVMFuzzerInitialize and live until the process ends. Settings
// that one input makes, such as a payload limit or a modem base time, are not undone here, so a
// finding can depend on the inputs run before it.
PluginLoader* g_plugin = nullptr;
KpiRouter* g_router = nullptr;
// Trap table entries split by source, each distinct entry held once. They are filled at start-up
// and not changed afterwards, which keeps the references handed out by Pick valid.
std::vector<TrapTableEntry> g_icd, g_em, g_ap, g_values;
// Holds only names that the decoder resolves and for which the layout lists fields. A message
// without an entry is still sent, with no fields drawn for it.
std::map<std::string, std::vector<fuzz::LayoutField>> g_emFields;  // by message name

// The encoder hands over its output in pieces, so each call appends to the vector passed as key.
// Returning 0 tells it to go on; a negative value would make der_encode fail.
int AppendDer(const void* buffer, size_t size, void* key) {
    auto* out = static_cast<std::vector<uint8_t>*>(key);
    const auto* p = static_cast<const uint8_t*>(buffer);
    out->insert(out->end(), p, p + size);
    return 0;
}

// Takes the bytes of a result 1 through stages that build on each other: the envelope must parse
// before the OID can be compared, and the value must decode before its constraints and its
// encoding can be checked.
void CheckMessage(int kpiType, KpiObj& obj) {
    size_t n = 0;
    const uint8_t* bytes = obj.GetByteArray(n);
    BaseTranslator* t = g_plugin->manager()->getTranslator(kpiType);
    FUZZ_CHECK(bytes != nullptr && n > 0, "KPI %d: result 1 without a message", kpiType);
    TrapMessage trap;
    FUZZ_CHECK(ParseTrapMessage(bytes, n, trap), "KPI %d (%s): the trap message does not parse", kpiType,
               t->kpiName().c_str());
    const ObjId* oid = t->objId();
    // The lengths are compared first, so std::equal never reads past the OID's count of
    // components.
    FUZZ_CHECK(oid != nullptr && trap.oid.size() == oid->count &&
                   std::equal(trap.oid.begin(), trap.oid.end(), oid->components),
               "KPI %s: message OID %s", t->kpiName().c_str(), trap.oidText.c_str());
    auto* d = const_cast<asn_TYPE_descriptor_t*>(t->asnDescriptor());
    // Starting from null makes ber_decode allocate the structure itself, which is why free_struct
    // has to release it at the end.
    void* value = nullptr;
    const asn_dec_rval_t rv = ber_decode(nullptr, d, &value, trap.value, trap.valueLength);
    // RC_OK alone would let trailing bytes through. With a value of 02 01 07 followed by two more
    // bytes, the decoder consumes 3 of 5 and the check fails.
    FUZZ_CHECK(rv.code == RC_OK && rv.consumed == trap.valueLength, "KPI %s: value does not decode (%s)",
               t->kpiName().c_str(), HexString(trap.value, trap.valueLength).c_str());
    char why[256] = {0};
    // Goes in as the capacity of why and comes back as the length of the text written.
    size_t whyLen = sizeof why;
    const int constraints = asn_check_constraints(d, value, why, &whyLen);
    FUZZ_CHECK(constraints == 0, "KPI %s: value outside its type's constraints: %s (%s)", t->kpiName().c_str(), why,
               HexString(trap.value, trap.valueLength).c_str());
    std::vector<uint8_t> again;
    // BER allows several encodings of one value, DER a single one. For example 02 81 01 05 decodes
    // as the integer 5 but is encoded again as 02 01 05, so 3 bytes meet 4 and the check below
    // fails.
    const asn_enc_rval_t er = der_encode(d, value, AppendDer, &again);
    FUZZ_CHECK(er.encoded >= 0 && again.size() == trap.valueLength &&
                   std::memcmp(again.data(), trap.value, again.size()) == 0,
               "KPI %s: value is not DER (%s)", t->kpiName().c_str(), HexString(trap.value, trap.valueLength).c_str());
    // The last argument 0 frees the structure itself along with its contents.
    d->free_struct(d, value, 0);
}

// Codes 0 to 3 are accepted, but only 1 promises a message, so the object is left unread for the
// others.
void Finish(int kpiType, int result, KpiObj& obj, bool query) {
    FUZZ_CHECK(result >= 0 && result <= 3, "KPI %d: result %d", kpiType, result);
    if (result == 1) CheckMessage(kpiType, obj);
    (void)query;
}

// Gives the same input to each KPI in turn. An empty list does nothing, which is the normal
// outcome for an id that routes nowhere.
void Translate(const std::vector<int>& kpis, uint32_t id, unsigned char index, unsigned long time,
               KPI_SOURCE_TYPE source, size_t length, const void* data, const TranslateContext* context) {
    for (int kpi : kpis) {
        // A fresh object and a fresh copy of the time for each KPI keep whatever one translation
        // writes from reaching the next.
        KpiObj obj;
        unsigned long t = time;
        const int r = g_plugin->translateKpi(kpi, id, index, t, source, obj, length, data, context);
        Finish(kpi, r, obj, false);
    }
}

// The list must not be empty: size() - 1 would wrap to the largest size_t and the index would
// leave the vector. Callers test for that first.
const TrapTableEntry& Pick(FuzzedDataProvider& in, const std::vector<TrapTableEntry>& from) {
    return from[in.ConsumeIntegralInRange<size_t>(0, from.size() - 1)];
}

// Mixes ranges so that interesting values turn up often: small numbers, numbers around the limits
// of a byte on both sides of zero (such as -129 or 256), the unsigned 32-bit range, and all 64
// bits.
int64_t FieldValue(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: return in.ConsumeIntegralInRange<int64_t>(0, 8);
        case 1: return in.ConsumeIntegralInRange<int64_t>(-300, 300);
        case 2: return in.ConsumeIntegral<uint32_t>();
        default: return in.ConsumeIntegral<int64_t>();
    }
}

void OneInput(FuzzedDataProvider& in) {
    // Time and index are drawn before the case is chosen. The order of draws decides what each
    // input byte means, so adding or moving one changes what saved inputs do.
    const unsigned long time = in.ConsumeBool() ? 0 : in.ConsumeIntegral<uint32_t>();
    const unsigned char index = in.ConsumeIntegral<unsigned char>();
    switch (in.ConsumeIntegralInRange<int>(0, 7)) {
        case 0: {  // an ICD record or event of the tables, header from the input
            if (g_icd.empty()) return;
            const TrapTableEntry& e = Pick(in, g_icd);
            const bool record = e.trapType == TRAP_TYPE_ICD_RECORD;
            // Records are built with header version 0, events with 1 or 2.
            const uint8_t headerVersion = record ? 0 : static_cast<uint8_t>(in.ConsumeIntegralInRange<int>(1, 2));
            const uint8_t version = in.ConsumeIntegral<uint8_t>();
            const uint16_t frameNumber = in.ConsumeIntegral<uint16_t>();
            const uint64_t stamp = in.ConsumeIntegral<uint64_t>();
            std::vector<uint8_t> body = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 1024));
            std::vector<uint8_t> frame = MakeIcdFrame(record, headerVersion, version, static_cast<uint16_t>(e.id),
                                                      frameNumber, stamp, body);
            // Now and then the announced body length lies.
            if (in.ConsumeBool() && frame.size() >= 4) {
                const uint16_t announced = in.ConsumeIntegral<uint16_t>();
                // The length is stored low byte first: 0x0102 becomes 02 in frame[2] and 01 in
                // frame[3]. Only the announcement changes; the length passed to the translators
                // remains the frame's real size.
                frame[2] = static_cast<uint8_t>(announced);
                frame[3] = static_cast<uint8_t>(announced >> 8);
            }
            // A heap block of exactly the frame's size lets AddressSanitizer catch a read just
            // past the end, which spare capacity in a vector could hide.
            std::unique_ptr<uint8_t[]> exact(new uint8_t[frame.size()]);
            std::memcpy(exact.get(), frame.data(), frame.size());
            Translate(g_router->routeIcd(record, e.id), 0, index, time, KPI_SOURCE_ICD, frame.size(), exact.get(),
                      nullptr);
            return;
        }
        case 1: {  // a raw ICD frame, header and all from the input, to the KPIs of one ICD input
            if (g_icd.empty()) return;
            const TrapTableEntry& e = Pick(in, g_icd);
            std::vector<uint8_t> frame = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 1100));
            std::unique_ptr<uint8_t[]> exact(new uint8_t[frame.size() + 1]);
            if (!frame.empty()) std::memcpy(exact.get(), frame.data(), frame.size());
            // An empty frame is passed as a null pointer with length 0, so the translators meet
            // that pair too.
            Translate(g_router->routeIcd(e.trapType == TRAP_TYPE_ICD_RECORD, e.id), 0, index, time, KPI_SOURCE_ICD,
                      frame.size(), frame.empty() ? nullptr : exact.get(), nullptr);
            return;
        }
        case 2: {  // an AP record 0 to 35
            // Either an id that the tables list or any id in the range, so ids without a table
            // entry are tried as well.
            const uint32_t id = in.ConsumeBool() && !g_ap.empty() ? Pick(in, g_ap).id
                                                                  : in.ConsumeIntegralInRange<uint32_t>(0, 35);
            std::vector<uint8_t> record;
            const uint32_t version = in.ConsumeBool() ? in.ConsumeIntegralInRange<uint32_t>(0, 3)
                                                      : in.ConsumeIntegral<uint32_t>();
            // The version leads the record, low byte first: 3 becomes 03 00 00 00.
            for (int i = 0; i < 4; ++i) record.push_back(static_cast<uint8_t>(version >> (8 * i)));
            std::vector<uint8_t> rest = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 2048));
            record.insert(record.end(), rest.begin(), rest.end());
            // The cut may fall anywhere, even inside the four version bytes or at 0, which leaves
            // an empty record.
            if (in.ConsumeBool()) record.resize(in.ConsumeIntegralInRange<size_t>(0, record.size()));
            std::unique_ptr<uint8_t[]> exact(new uint8_t[record.size() + 1]);
            if (!record.empty()) std::memcpy(exact.get(), record.data(), record.size());
            // Lives on this stack frame until Translate returns; a later draw decides whether the
            // translators get it or null.
            const TranslateContext context{in.ConsumeIntegralInRange<uint8_t>(0, 3)};
            RoutedInput view;
            view.source = KPI_SOURCE_AP;
            view.id = id;
            Translate(g_router->route(view), id, index, time, KPI_SOURCE_AP, record.size(),
                      record.empty() ? nullptr : exact.get(), in.ConsumeBool() ? &context : nullptr);
            return;
        }
        case 3: {  // an EM message of the tables, its layout fields drawn from the input
            if (g_em.empty()) return;
            const TrapTableEntry& e = Pick(in, g_em);
            MapEmMessage msg(e.emName, in.ConsumeIntegralInRange<int>(0, 3));
            auto it = g_emFields.find(e.emName);
            if (it != g_emFields.end()) {
                for (const fuzz::LayoutField& f : it->second) {
                    // Once the input is used up every further draw gives the lowest value, here 0
                    // for absent, so stopping loses nothing.
                    if (in.remaining_bytes() == 0) break;
                    // The layout's own type for the field is not consulted, so translators meet
                    // fields that are missing or hold a buffer where a number belongs, and the
                    // reverse.
                    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
                        case 0: break;  // absent
                        case 1: msg.setBuf(f.name, in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 64)));
                                break;
                        default: msg.setInt(f.name, FieldValue(in)); break;
                    }
                }
            }
            if (in.ConsumeBool()) msg.setRaw(in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 1500)));
            // For EM the data pointer is the message object, not raw bytes, hence the length 0.
            Translate(g_router->routeEm(e.emName.c_str()), 0, index, time, KPI_SOURCE_EM, 0, &msg, nullptr);
            return;
        }
        case 4: {  // a value the plug-in makes itself
            const uint32_t id = in.ConsumeIntegralInRange<uint32_t>(0, 3);
            std::vector<int> kpis;
            // Gathers the KPIs of every entry here, whichever id was drawn; the drawn id only goes
            // to the translators as an argument.
            for (const TrapTableEntry& e : g_values) {
                RoutedInput view;
                view.source = KPI_SOURCE_PLUGIN;
                view.id = e.id;
                for (int k : g_router->route(view)) kpis.push_back(k);
            }
            Translate(kpis, id, index, time, KPI_SOURCE_PLUGIN, 0, nullptr, nullptr);
            return;
        }
        case 5: {  // queryKpi, periodic or not
            // Both ends, -1 and kKpiCount, lie just outside the valid KPI numbers, so the query
            // has to answer those with a code as well.
            const int kpi = in.ConsumeIntegralInRange<int>(-1, catalogue::kKpiCount);
            KpiObj obj;
            const int r = g_plugin->queryKpi(in.ConsumeBool(), time, kpi, index, obj, nullptr);
            FUZZ_CHECK(r >= 0 && r <= 3, "query of %d: %d", kpi, r);
            if (r == 1) CheckMessage(kpi, obj);
            return;
        }
        case 6: {  // the payload settings of a KPI's OID
            const int kpi = in.ConsumeIntegralInRange<int>(0, catalogue::kKpiCount - 1);
            BaseTranslator* t = g_plugin->manager()->getTranslator(kpi);
            // The settings are keyed by OID, so a KPI without a translator or an OID has nothing
            // to set.
            if (t == nullptr || t->objId() == nullptr) return;
            if (in.ConsumeBool()) {
                // Small limits make truncation likely in later translations; the other branch
                // tries any value. The call is expected to accept them all, 0 included.
                const unsigned int limit = in.ConsumeBool() ? in.ConsumeIntegralInRange<unsigned int>(0, 64)
                                                            : in.ConsumeIntegral<unsigned int>();
                FUZZ_CHECK(g_plugin->setPacketPayloadSize(*t->objId(), limit) == 0, "payload size of %d", kpi);
            } else {
                const auto type = static_cast<OTA_PACKET_TYPE>(in.ConsumeIntegralInRange<int>(0, 1));
                FUZZ_CHECK(g_plugin->setPacketPayloadType(*t->objId(), type) == 0, "payload type of %d", kpi);
            }
            return;
        }
        default:
            g_plugin->setModemBaseTime(in.ConsumeIntegralInRange<unsigned int>(0, 4), in.ConsumeIntegral<uint32_t>());
            return;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLogs(6);
    g_plugin = new PluginLoader();
    FUZZ_CHECK(g_plugin->load(MDMI_LIBRARY_PATH), "%s", g_plugin->error().c_str());
    // The order matters: the library is loaded, then initialized, and only then do the router and
    // the trap tables get used.
    g_plugin->initialize();
    g_router = new KpiRouter(*g_plugin);
    std::set<std::tuple<int, int, uint32_t, std::string>> seen;
    for (int kpi = 0; kpi < catalogue::kKpiCount; ++kpi) {
        const TrapTable* table = g_plugin->getTrapTableByKpi(kpi);
        if (table == nullptr) continue;
        for (const TrapTableEntry& e : *table) {
            // Several KPIs can list the same trap. One entry is enough, since the router finds all
            // KPIs of an input, and duplicates would make Pick favour shared traps.
            if (!seen.insert({e.source, e.trapType, e.id, e.emName}).second) continue;
            switch (e.source) {
                case KPI_SOURCE_ICD: g_icd.push_back(e); break;
                case KPI_SOURCE_EM: g_em.push_back(e); break;
                case KPI_SOURCE_AP: g_ap.push_back(e); break;
                default: g_values.push_back(e); break;
            }
        }
    }
    libmdmonitor::FrameDecoder decoder(kLayout.c_str());
    const fuzz::LayoutFields fields = fuzz::ReadLayoutFields(kLayout, decoder);
    for (const TrapTableEntry& e : g_em) {
        libmdmonitor::TRAP_TYPE type = libmdmonitor::TRAP_TYPE_NONE;
        uint64_t id = 0;
        // Table entries carry names while the layout fields are filed by id, so the decoder
        // translates one into the other. An unknown name is skipped.
        if (!decoder.GetMsgByString(e.emName.c_str(), type, id)) continue;
        auto it = fields.em.find(id);
        if (it != fields.em.end()) g_emFields[e.emName] = it->second;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    // Up to four steps share one input, so a payload setting or base time from one step can act on
    // a translation in the next. An empty input does nothing.
    for (int i = 0; i < 4 && in.remaining_bytes() > 0; ++i) OneInput(in);
    return 0;
}
