// The generic walk over asn1c type descriptors that renders MDMI values as JSON and as text, and the
// decoded-value holder the printers decode with.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "BIT_STRING.h"
#include "DeviceName.h"
#include "DlPhy-PdschReportEntry.h"
#include "Embms-DeliveryMethod.h"
#include "Embms-Tmgi.h"
#include "INTEGER.h"
#include "NativeInteger.h"
#include "MCC-MNC.h"
#include "OCTET_STRING.h"
#include "Pkt-IpPacket.h"
#include "RoamingIndicator.h"
#include "der_encoder.h"
#include "tools/common/AsnDecodedValue.h"
#include "tools/common/AsnValueText.h"

namespace {

std::string Json(asn_TYPE_descriptor_t* d, const void* v) {
    std::string out;
    AppendAsnValue(d, v, AsnTextStyle::Json, out);
    return out;
}

std::string Text(asn_TYPE_descriptor_t* d, const void* v) {
    std::string out;
    AppendAsnValue(d, v, AsnTextStyle::Text, out);
    return out;
}

template <typename List>
void Digits(List& list, std::initializer_list<long> digits) {
    for (long d : digits) {
        auto* p = static_cast<long*>(std::calloc(1, sizeof(long)));
        *p = d;
        asn_set_add(&list, p);
    }
}

// A value built on the heap and released with its descriptor.
template <typename T>
struct Owned {
    explicit Owned(asn_TYPE_descriptor_t& d) : type(&d), value(static_cast<T*>(std::calloc(1, sizeof(T)))) {}
    ~Owned() { type->free_struct(type, value, 0); }
    T* operator->() { return value; }
    asn_TYPE_descriptor_t* type;
    T* value;
};

// Roaming on 310-26 from 001 (whose MNC is left empty), operator "Test", no reference PLMN.
void FillRoaming(RoamingIndicator_t& v) {
    v.isRoaming = 1;
    OCTET_STRING_fromBuf(&v.operatorName, "Test", 4);
    Digits(v.servingPlmn.mcc.list, {3, 1, 0});
    Digits(v.servingPlmn.mnc.list, {2, 6});
    Digits(v.homePlmn.mcc.list, {0, 0, 1});
}

}  // namespace

TEST(AsnValueText, SequencesListsBooleansAndStrings) {
    Owned<RoamingIndicator_t> v(asn_DEF_RoamingIndicator);
    FillRoaming(*v.value);
    // Each PLMN also as its text, the digits it has.
    EXPECT_EQ(Json(v.type, v.value),
              "{\"isRoaming\":true,\"operatorName\":\"Test\",\"servingPlmn\":{\"mcc\":[3,1,0],\"mnc\":[2,6],"
              "\"text\":\"310-26\"},\"homePlmn\":{\"mcc\":[0,0,1],\"mnc\":[],\"text\":\"001-\"},"
              "\"referencePlmn\":{\"mcc\":[],\"mnc\":[],\"text\":\"-\"}}");
    EXPECT_EQ(Text(v.type, v.value),
              "{ isRoaming: true, operatorName: \"Test\", servingPlmn: { mcc: [3, 1, 0], mnc: [2, 6], text: \"310-26\" }, "
              "homePlmn: { mcc: [0, 0, 1], mnc: [], text: \"001-\" }, referencePlmn: { mcc: [], mnc: [], text: \"-\" } }");
}

TEST(AsnValueText, OptionalMembersAppearOnlyWhenPresent) {
    Owned<Embms_Tmgi_t> v(asn_DEF_Embms_Tmgi);
    v->mbmsServiceId = 70000;
    EXPECT_EQ(Json(v.type, v.value), "{\"mbmsServiceId\":70000}");
    v->plmn = static_cast<MCC_MNC_t*>(std::calloc(1, sizeof(MCC_MNC_t)));
    Digits(v->plmn->mcc.list, {2, 6, 2});
    Digits(v->plmn->mnc.list, {0, 1});
    EXPECT_EQ(Json(v.type, v.value), "{\"mbmsServiceId\":70000,\"plmn\":{\"mcc\":[2,6,2],\"mnc\":[0,1],\"text\":\"262-01\"}}");
}

// The numbers an INTEGER type names get their names beside them; a number without one keeps a null name
// (JSON) or none (text), and a digit out of range shows in a PLMN's text as '?'.
TEST(AsnValueText, NamedNumbersAndPlmnTextBesideTheRawValues) {
    Owned<Pkt_IpPacket_t> v(asn_DEF_Pkt_IpPacket);
    v->ipVersion = 2;
    v->direction = 1;
    OCTET_STRING_fromBuf(&v->packet, "\x60", 1);
    EXPECT_EQ(Json(v.type, v.value),
              "{\"ipVersion\":2,\"ipVersion_text\":\"ipv6\",\"direction\":1,\"direction_text\":\"uplink\",\"packet\":\"60\"}");
    EXPECT_EQ(Text(v.type, v.value), "{ ipVersion: 2 (ipv6), direction: 1 (uplink), packet: 0x60 }");
    v->direction = 7;
    EXPECT_EQ(Json(v.type, v.value),
              "{\"ipVersion\":2,\"ipVersion_text\":\"ipv6\",\"direction\":7,\"direction_text\":null,\"packet\":\"60\"}");
    EXPECT_EQ(Text(v.type, v.value), "{ ipVersion: 2 (ipv6), direction: 7, packet: 0x60 }");

    Owned<MCC_MNC_t> plmn(asn_DEF_MCC_MNC);
    Digits(plmn->mcc.list, {3, 1, 12});
    Digits(plmn->mnc.list, {2, 6, 0});
    EXPECT_EQ(Json(plmn.type, plmn.value), "{\"mcc\":[3,1,12],\"mnc\":[2,6,0],\"text\":\"31?-260\"}");
}

TEST(AsnValueText, ChoiceShowsItsPresentMemberAndEnumerationsTheirNames) {
    Owned<DlPhy_PdschReportEntry_t> v(asn_DEF_DlPhy_PdschReportEntry);
    v->systemFrameNumber = 1023;
    v->modulationStream0 = DlPhy_Modulation_qam64;
    v->modulationStream1.present = DlPhy_PdschReportEntry__modulationStream1_PR_singleStream;
    const std::string head =
        "{\"systemFrameNumber\":1023,\"subframeNumber\":0,\"numberOfTxAntennas\":0,\"numberOfResourceBlocks\":0,"
        "\"pmiIndex\":0,\"modulationStream0\":\"qam64\",\"modulationStream1\":";
    const std::string tail = ",\"pmchAreaId\":0,\"pmchId\":0,\"transportBlocks\":[]}";
    EXPECT_EQ(Json(v.type, v.value), head + "{\"singleStream\":null}" + tail);
    v->modulationStream1.present = DlPhy_PdschReportEntry__modulationStream1_PR_modulation;
    v->modulationStream1.choice.modulation = DlPhy_Modulation_qam16;
    EXPECT_EQ(Json(v.type, v.value), head + "{\"modulation\":\"qam16\"}" + tail);
    // No member present: nothing to show.
    v->modulationStream1.present = DlPhy_PdschReportEntry__modulationStream1_PR_NOTHING;
    EXPECT_EQ(Json(v.type, v.value), head + "null" + tail);
}

// A type defined as another starts with wrappers in its descriptor; the walk must see through them before
// anything else in the process has used the type.
TEST(AsnValueText, TypeNotUsedBeforeIsStillRecognised) {
    ASSERT_NE(asn_DEF_Embms_DeliveryMethod.print_struct, NativeInteger_print) << "the precondition is gone";
    long method = Embms_DeliveryMethod_dashStreaming;
    EXPECT_EQ(Json(&asn_DEF_Embms_DeliveryMethod, &method), "\"dashStreaming\"");
    // A number outside the enumeration shows as the number.
    method = 9;
    EXPECT_EQ(Json(&asn_DEF_Embms_DeliveryMethod, &method), "9");
    EXPECT_EQ(Text(&asn_DEF_Embms_DeliveryMethod, &method), "9");
}

TEST(AsnValueText, StringsAreEscapedAndBytesThatAreNotUtf8Survive) {
    Owned<DeviceName_t> name(asn_DEF_DeviceName);
    const char text[] = "a\"b\\c\n\x01 caf\xC3\xA9 \xFF";
    OCTET_STRING_fromBuf(name.value, text, static_cast<int>(sizeof text - 1));
    EXPECT_EQ(Json(name.type, name.value), "\"a\\\"b\\\\c\\u000a\\u0001 caf\xC3\xA9 \\u00ff\"");
    EXPECT_EQ(Text(name.type, name.value), "\"a\\\"b\\\\c\\x0a\\x01 caf\xC3\xA9 \xFF\"");
    // A truncated multi-byte sequence is not UTF-8 either.
    OCTET_STRING_fromBuf(name.value, "\xE2\x82", 2);
    EXPECT_EQ(Json(name.type, name.value), "\"\\u00e2\\u0082\"");
}

TEST(AsnValueText, OctetsBitsAndWideIntegers) {
    OCTET_STRING_t octets{};
    OCTET_STRING_fromBuf(&octets, "\x00\xff\x10", 3);
    EXPECT_EQ(Json(&asn_DEF_OCTET_STRING, &octets), "\"00ff10\"");
    EXPECT_EQ(Text(&asn_DEF_OCTET_STRING, &octets), "0x00ff10");
    ASN_STRUCT_FREE_CONTENTS_ONLY(asn_DEF_OCTET_STRING, &octets);

    uint8_t bits[] = {0xA5, 0xC0};
    BIT_STRING_t b{};
    b.buf = bits;
    b.size = 2;
    b.bits_unused = 6;
    EXPECT_EQ(Json(&asn_DEF_BIT_STRING, &b), "\"1010010111\"");
    EXPECT_EQ(Text(&asn_DEF_BIT_STRING, &b), "'1010010111'B");

    INTEGER_t small{};
    asn_long2INTEGER(&small, -42);
    EXPECT_EQ(Json(&asn_DEF_INTEGER, &small), "-42");
    ASN_STRUCT_FREE_CONTENTS_ONLY(asn_DEF_INTEGER, &small);
    uint8_t wide[] = {0x01, 0, 0, 0, 0, 0, 0, 0, 0};
    INTEGER_t big{};
    big.buf = wide;
    big.size = sizeof wide;
    EXPECT_EQ(Json(&asn_DEF_INTEGER, &big), "\"0x010000000000000000\"");

    EXPECT_EQ(Json(&asn_DEF_INTEGER, nullptr), "null");
    EXPECT_EQ(Json(nullptr, &small), "null");
}

// One holder decodes value after value of different types into the storage it keeps, a value that does not
// decode among them, and each reads as the value encoded (under ASan: nothing leaks, nothing is read that a
// value before left behind).
TEST(AsnDecodedValue, ValuesOfDifferentTypesAfterOneAnotherAndAfterAFailure) {
    Owned<RoamingIndicator_t> roaming(asn_DEF_RoamingIndicator);
    FillRoaming(*roaming.value);
    Digits(roaming->homePlmn.mnc.list, {0, 1});
    Owned<MCC_MNC_t> plmn(asn_DEF_MCC_MNC);
    Digits(plmn->mcc.list, {2, 4, 5});
    Digits(plmn->mnc.list, {9, 9, 1});
    long number = -123456789;

    struct Encoded {
        asn_TYPE_descriptor_t* type;
        std::vector<uint8_t> bytes;
        std::string json;
    };
    auto encode = [](asn_TYPE_descriptor_t* type, void* value) {
        Encoded e{type, std::vector<uint8_t>(512), Json(type, value)};
        const asn_enc_rval_t rv = der_encode_to_buffer(type, value, e.bytes.data(), e.bytes.size());
        e.bytes.resize(rv.encoded > 0 ? static_cast<size_t>(rv.encoded) : 0);
        return e;
    };
    const Encoded values[] = {encode(roaming.type, roaming.value), encode(plmn.type, plmn.value),
                              encode(&asn_DEF_NativeInteger, &number)};
    for (const Encoded& e : values) ASSERT_FALSE(e.bytes.empty()) << e.type->name;

    AsnDecodedValue decoded;
    for (int round = 0; round < 2; ++round) {
        for (const Encoded& e : values) {
            ASSERT_TRUE(decoded.Decode(e.type, e.bytes.data(), e.bytes.size())) << e.type->name;
            EXPECT_EQ(Json(e.type, decoded.value()), e.json);
            // Cut short: the list or string it stopped in is freed, and the next value starts clean.
            EXPECT_FALSE(decoded.Decode(e.type, e.bytes.data(), e.bytes.size() - 1)) << e.type->name;
            EXPECT_EQ(decoded.value(), nullptr);
        }
    }
    // Bytes past the value are no part of it.
    std::vector<uint8_t> longer = values[1].bytes;
    longer.push_back(0);
    EXPECT_FALSE(decoded.Decode(values[1].type, longer.data(), longer.size()));
    EXPECT_FALSE(decoded.Decode(nullptr, longer.data(), longer.size()));
}
