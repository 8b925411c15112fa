/*
 * Checks the exact bytes that the SNMP PDU classes produce. A test gives an object its encoded
 * value and object id, calls construct(), and compares the returned buffer, over
 * getConstructedLength() bytes, with a hand-written byte list. The trap object is built either
 * through an MdmiSnmpPduObject wrapped around it or directly, and both routes give a tag, a
 * length, the OID and then the value. The buffer belongs to the caller and is released with
 * free().
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "snmp/SnmpPdu.h"

namespace {

// Takes value by copy so that data() gives a writable pointer. The copy, the OID and the trap
// object all outlive construct(), and the length is read only after it. A null result comes back
// as an empty vector, which the size assertion in the test then catches.
std::vector<uint8_t> BuildTrapPdu(const std::vector<unsigned>& oid, std::vector<char> value) {
    SnmpPduTrapObject trap;
    trap.setEncodedData(value.data(), static_cast<unsigned>(value.size()));
    trap.setObjectId(oid.data(), static_cast<unsigned>(oid.size()));
    MdmiSnmpPduObject pdu(&trap);
    unsigned char* bytes = pdu.construct();
    std::vector<uint8_t> out;
    if (bytes != nullptr) out.assign(bytes, bytes + pdu.getConstructedLength());
    std::free(bytes);
    return out;
}

}  // namespace

TEST(TrapPdu, LengthFieldFormsByBindingSize) {
    // Binding = 06 04 <4 OID bytes> <value>: 6 bytes plus the value.
    struct Case {
        size_t valueSize;
        std::vector<uint8_t> head;
    } cases[] = {
        {3, {0xA4, 0x09}},
        {121, {0xA4, 0x7F}},              // 127: short form
        {122, {0xA4, 0x81, 0x80}},        // 128
        {200, {0xA4, 0x81, 0xCE}},        // 206
        {250, {0xA4, 0x82, 0x01, 0x00}},  // 256
    };
    for (const Case& c : cases) {
        auto pdu = BuildTrapPdu({1, 2, 2, 2, 2}, std::vector<char>(c.valueSize, 0x55));
        ASSERT_GE(pdu.size(), c.head.size());
        EXPECT_EQ(std::vector<uint8_t>(pdu.begin(), pdu.begin() + c.head.size()), c.head) << c.valueSize;
        EXPECT_EQ(pdu.size(), c.head.size() + 6 + c.valueSize);
        // Five components take four OID bytes because the first two share one: 1 * 40 + 2 = 42 =
        // 0x2A. The position moves with the length field, from 2 in the short form to 4 for the
        // 256-byte binding.
        const size_t oidAt = c.head.size();
        EXPECT_EQ(std::vector<uint8_t>(pdu.begin() + oidAt, pdu.begin() + oidAt + 6),
                  (std::vector<uint8_t>{0x06, 0x04, 0x2A, 0x02, 0x02, 0x02}));
    }
}

TEST(TrapPdu, EmptyValueStillCarriesTheOid) {
    std::vector<char> none;
    // Gives a non-null pointer for a value of length zero, since data() of an empty vector may be
    // null. A value set with length 0 still leaves the OID in the PDU, unlike a value that was
    // never set.
    char anchor = 0;
    SnmpPduTrapObject trap;
    trap.setEncodedData(&anchor, 0);
    const unsigned oid[] = {1, 2, 2, 2, 2};
    trap.setObjectId(oid, 5);
    MdmiSnmpPduObject pdu(&trap);
    unsigned char* bytes = pdu.construct();
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + pdu.getConstructedLength()),
              (std::vector<uint8_t>{0xA4, 0x06, 0x06, 0x04, 0x2A, 0x02, 0x02, 0x02}));
    std::free(bytes);
}

TEST(TrapPdu, BindingWithoutValueBytesYieldsNeitherOidNorValue) {
    // No encoded data, or an OID too short to encode: the binding has no own part, the PDU is empty.
    SnmpPduTrapObject noValue;
    const unsigned oid[] = {1, 2, 2, 2, 2};
    noValue.setObjectId(oid, 5);
    std::vector<char> value = {0x02, 0x01, 0x00};
    SnmpPduTrapObject noOid;
    noOid.setEncodedData(value.data(), 3);
    const unsigned fooBarOid[] = {0};
    noOid.setObjectId(fooBarOid, 1);
    // Each object lacks a different half of the binding, yet both must give a PDU with tag and
    // zero length, not a null buffer. Null is the answer only for the wrapper without a data
    // object below.
    for (SnmpPduTrapObject* trap : {&noValue, &noOid}) {
        MdmiSnmpPduObject pdu(trap);
        unsigned char* bytes = pdu.construct();
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + pdu.getConstructedLength()), (std::vector<uint8_t>{0xA4, 0x00}));
        std::free(bytes);
    }
    MdmiSnmpPduObject empty;  // no data object at all
    EXPECT_EQ(empty.construct(), nullptr);
}

TEST(TrapPdu, OidGivenOneComponentPerByte) {
    std::vector<char> value = {0x02, 0x01, 0x07};
    SnmpPduTrapObject trap;
    trap.setEncodedData(value.data(), 3);
    // In a trap object a byte array holds one component per byte and is still encoded: 1 * 40 + 11
    // = 51, so five bytes become four.
    const unsigned char oid[] = {1, 11, 4, 4, 5};  // 1.11 encodes to 51
    trap.setObjectId(oid, 5);
    unsigned char* bytes = trap.construct();
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + trap.getConstructedLength()),
              (std::vector<uint8_t>{0xA4, 0x09, 0x06, 0x04, 51, 4, 4, 5, 0x02, 0x01, 0x07}));
    std::free(bytes);
}

TEST(GetRequestPdu, TakesEncodedOidAndConvertsTrapsInPlace) {
    std::vector<char> value = {0x05, 0x00};
    // The get object puts these bytes behind 06 02 unchanged, while the trap object would encode
    // the same argument type as components.
    const unsigned char encodedOid[] = {0x2A, 0x03};
    SnmpPduGetReqestObject get;
    get.setEncodedData(value.data(), 2);
    get.setObjectId(encodedOid, 2);
    unsigned char* bytes = get.construct();
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + get.getConstructedLength()),
              (std::vector<uint8_t>{0xA2, 0x06, 0x06, 0x02, 0x2A, 0x03, 0x05, 0x00}));
    std::free(bytes);

    // The conversion rewrites the leading byte in the caller's own buffer, so it needs writable
    // memory.
    unsigned char trapPdu[] = {0xA4, 0x00};
    get.ConvertTrapRequestToGet(trapPdu);
    EXPECT_EQ(trapPdu[0], 0xA2);
}
