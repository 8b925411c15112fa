/*
 * Checks the bytes of a trap message: a 4-byte total length, an 8-byte time, then a 0xA4 wrapper
 * holding the OID and the encoded value. Message runs the manager's own builder, and
 * MessageFromPduObjects assembles the same layout from the SNMP PDU classes as a reference. Fixed
 * examples pin the format, and the last test compares both builders over the whole catalogue. A
 * change to the layout has to be made in both.
 */
#include <android/log.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "mdmi_platform/log_capture.h"
#include "plugin/EntryPoints.h"
#include "plugin/TranslatorManager.h"
#include "snmp/SnmpPdu.h"
#include "support/PluginHarness.h"

namespace {

// The KpiObj is input and output at once: it goes in holding the encoded value and comes back
// holding the whole message. The bytes are copied out because obj ends with this function.
std::vector<uint8_t> Message(unsigned long time, const std::vector<uint8_t>& value, int kpiType = 56) {
    TranslatorManager* manager = static_cast<TranslatorManager*>(mdmi_test::PluginHarness::Get().manager());
    KpiObj obj;
    obj.SetByteArray(value.data(), value.size());
    EXPECT_EQ(manager->makeMdmiTrapMessage(kpiType, 0, time, manager->getObjId(kpiType), obj), 1);
    size_t n = 0;
    const uint8_t* bytes = obj.GetByteArray(n);
    return std::vector<uint8_t>(bytes, bytes + n);
}

}  // namespace

TEST(TrapMessage, WorkedExample) {
    mdmi_platform::ScopedLogCapture capture;
    // The total 0x17 is 23: 12 header bytes, 2 for the wrapper's tag and length, 6 for the OID and
    // 3 for the value. The OID 1.2.2.2.2 starts with 0x2A because its first two numbers share a
    // byte, 1 * 40 + 2 = 42.
    EXPECT_EQ(Message(1420070400123456UL, {0x02, 0x01, 0x03}),
              (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x17, 0x00, 0x00, 0x01, 0x4A, 0xA2, 0xCA, 0xB0, 0x7B, 0xA4, 0x09,
                                    0x06, 0x04, 0x2A, 0x02, 0x02, 0x02, 0x02, 0x01, 0x03}));
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_DEBUG, "MDMI-TranslatorManager", "[0]makeMdmiTrapMessage() kpiType=56"));
}

TEST(TrapMessage, LongValueUsesTheLongLengthForm) {
    auto m = Message(0, std::vector<uint8_t>(200, 0xAB));
    // The wrapper holds 6 + 200 = 206 bytes (0xCE), above 127, so its length takes two bytes, 81
    // CE. With 12 + 3 in front that makes 221, or 0xDD.
    ASSERT_EQ(m.size(), 221u);
    EXPECT_EQ((std::vector<uint8_t>(m.begin(), m.begin() + 4)), (std::vector<uint8_t>{0, 0, 0, 0xDD}));
    EXPECT_EQ((std::vector<uint8_t>(m.begin() + 12, m.begin() + 15)), (std::vector<uint8_t>{0xA4, 0x81, 0xCE}));
}

TEST(TrapMessage, TimeQuotientIsBigEndian) {
    // The largest time: its quotient 0x004189374BC6A7EF, big-endian behind the zero byte 4.
    auto m = Message(~0UL, {0x05, 0x00});
    EXPECT_EQ((std::vector<uint8_t>(m.begin() + 4, m.begin() + 12)),
              (std::vector<uint8_t>{0x00, 0x41, 0x89, 0x37, 0x4B, 0xC6, 0xA7, 0xEF}));
}

TEST(TrapMessage, EmptyValueStillGivesTheOid) {
    auto m = Message(0, {});
    EXPECT_EQ((std::vector<uint8_t>(m.begin() + 12, m.end())),
              (std::vector<uint8_t>{0xA4, 0x06, 0x06, 0x04, 0x2A, 0x02, 0x02, 0x02}));
}

TEST(TrapMessage, QueryMessageIsANoOp) {
    TranslatorManager* manager = static_cast<TranslatorManager*>(mdmi_test::PluginHarness::Get().manager());
    KpiObj obj;
    EXPECT_EQ(manager->makeMdmiQueryMessage(1, 2, 3, nullptr, obj), 1);
}

namespace {

// The trap message as the PDU objects build it: the trap object and its wrapper, behind the 12-byte header.
std::vector<uint8_t> MessageFromPduObjects(ObjId* oid, const std::vector<uint8_t>& value, unsigned long time) {
    // An empty vector's data() may be null, so a zero-length value gets a real address instead.
    static char empty = 0;
    SnmpPduTrapObject trap;
    trap.setEncodedData(value.empty() ? &empty : reinterpret_cast<char*>(const_cast<uint8_t*>(value.data())),
                        static_cast<unsigned>(value.size()));
    if (oid != nullptr) trap.setObjectId(oid->components, oid->count);
    MdmiSnmpPduObject pdu(&trap);
    unsigned char* built = pdu.construct();
    // An empty result cannot equal a built message, so a failed construct shows up as a mismatch
    // in the comparison.
    if (built == nullptr) return {};
    // The header is reserved as 12 zero bytes and filled in last, since the total it carries
    // includes both itself and the body.
    std::vector<uint8_t> out(12);
    out.insert(out.end(), built, built + pdu.getConstructedLength());
    std::free(built);
    // The mask keeps the low seven bytes, so byte 4 of the header is zero. Each loop below writes
    // the lowest byte at the highest index, which gives big-endian order.
    const uint64_t total = out.size(), quotient = (static_cast<uint64_t>(time) / 1000) & 0x00FFFFFFFFFFFFFFULL;
    for (int i = 0; i < 4; ++i) out[3 - i] = static_cast<uint8_t>(total >> (8 * i));
    for (int i = 0; i < 8; ++i) out[11 - i] = static_cast<uint8_t>(quotient >> (8 * i));
    return out;
}

}  // namespace

// The trap message is written in one pass in front of the value: byte for byte what the PDU objects build,
// for every OID of the catalogue and value lengths on both sides of each length-field form.
TEST(TrapMessage, OnePassMessageEqualsThePduObjectsOutput) {
    TranslatorManager* manager = static_cast<TranslatorManager*>(mdmi_test::PluginHarness::Get().manager());
    // With the 6-byte OID field of type 56, 121 value bytes make 127, the last short-form length,
    // and 249 make 255, the last that fits one length byte. The neighbouring sizes cover OIDs of
    // other lengths.
    const size_t lengths[] = {0, 1, 3, 118, 119, 120, 121, 127, 128, 200, 248, 249, 250, 255, 256, 65000, 65535, 65536, 70000};
    for (int kpiType = 0; kpiType < manager->getKpiSize(); ++kpiType) {
        ObjId* oid = manager->getObjId(kpiType);
        for (size_t n : lengths) {
            std::vector<uint8_t> value(n);
            // Multiplying by 7 makes any 256 neighbouring bytes distinct, so a shifted or
            // overwritten value is noticed.
            for (size_t i = 0; i < n; ++i) value[i] = static_cast<uint8_t>(i * 7 + kpiType);
            const unsigned long time = 1420070400123456UL + n;
            ASSERT_EQ(Message(time, value, kpiType), MessageFromPduObjects(oid, value, time))
                << "kpi " << kpiType << ", " << n << " value bytes";
        }
    }
}
