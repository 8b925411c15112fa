/*
 * Pins down the static data the plug-in is built on: how dotted OID text becomes an ObjId, the
 * byte layout of that struct, and the catalogue of 253 KPI rows behind MdmiKpiMap. The catalogue
 * tests go from the lookup functions and their bounds to each row's name, OID, group and ASN.1
 * descriptor. The row index is the KPI type itself, so a row inserted or moved shifts the numbers
 * used here.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "ObjId.h"
#include "plugin/MdmiKpiMap.h"

TEST(ObjId, ParsesDottedText) {
    struct Case {
        const char* text;
        std::vector<uint32_t> components;
    } cases[] = {
        {"1.2.7.10.1", {1, 2, 7, 10, 1}},
        {"0", {0}},
        {"", {0}},
        {"1..2", {1, 0, 2}},
        {"1.11.4.4.5", {1, 11, 4, 4, 5}},
        {"3-4 5", {3, 4, 5}},  // any single non-digit separates
    };
    // A separator closes the current component even when it has no digits, so "1..2" gives 1, 0, 2
    // and empty text gives a single 0. The inner loop visits all ten slots because those past
    // count must be zero.
    for (const Case& c : cases) {
        ObjId oid(c.text);
        EXPECT_STREQ(oid.text, c.text);
        ASSERT_EQ(oid.count, c.components.size()) << c.text;
        for (size_t i = 0; i < 10; ++i)
            EXPECT_EQ(oid.components[i], i < c.components.size() ? c.components[i] : 0u) << c.text << " " << i;
    }
    // Null differs from empty text: it gives no components at all, while "" gives one.
    ObjId none(nullptr);
    EXPECT_EQ(none.count, 0u);
    EXPECT_STREQ(none.text, "");
}

// The text takes 52 bytes, ten 4-byte components take 40, and the count sits at 92, for 96 bytes
// in total. Adding or reordering a field breaks this.
TEST(ObjId, LayoutIsFixed) {
    EXPECT_EQ(sizeof(ObjId), 52u + 40u + 4u);
    EXPECT_EQ(offsetof(ObjId, components), 52u);
    EXPECT_EQ(offsetof(ObjId, count), 92u);
}

TEST(KpiCatalogue, LookupsAndBounds) {
    EXPECT_EQ(MdmiKpiMap::GetKpiSize(), 253);
    EXPECT_EQ(MdmiKpiMap::GetKpiName(-1), nullptr);
    EXPECT_EQ(MdmiKpiMap::GetKpiName(253), nullptr);
    EXPECT_STREQ(MdmiKpiMap::GetKpiName(252), "hsdpaMacHsConfig");
    EXPECT_STREQ(MdmiKpiMap::GetKpiName(204), "wcdmaSystemInfomation");
    EXPECT_FALSE(MdmiKpiMap::isValidKpiType(-5));
    EXPECT_TRUE(MdmiKpiMap::isValidKpiType(0));
    // Type 4 is a valid row without a group, yet it answers -1 just as the out-of-range 253 does.
    // Use isValidKpiType to tell the two apart.
    EXPECT_EQ(MdmiKpiMap::GetKpiLibType(4), -1);
    EXPECT_EQ(MdmiKpiMap::GetKpiLibType(253), -1);
    EXPECT_EQ(MdmiKpiMap::GetKpiLibType(21), 10);
    EXPECT_EQ(MdmiKpiMap::GetKpiLibType(2), 0);
}

TEST(KpiCatalogue, EveryRowIsCompleteAndConsistent) {
    ASSERT_EQ(MdmiKpiMap::sKpiMap.size(), 253u);
    std::set<std::string> names;
    // The group goes with the first two OID numbers.
    const std::map<std::pair<uint32_t, uint32_t>, int> groupOfPrefix = {
        {{1, 1}, 0}, {{1, 2}, 1}, {{1, 3}, 2}, {{1, 4}, 3}, {{1, 5}, 4}, {{1, 6}, 5},
        {{1, 7}, -1}, {{1, 8}, 10}, {{1, 9}, 7}, {{1, 10}, 8}, {{1, 11}, 9}};
    for (int k = 0; k < 253; ++k) {
        const MdmiKpiData& row = MdmiKpiMap::sKpiMap.at(k);
        EXPECT_EQ(row.kpiType, k);
        ASSERT_NE(row.name, nullptr);
        EXPECT_TRUE(names.insert(row.name).second) << row.name;
        // Row 2 has the one-component OID "0" and no descriptor, so it leaves before the prefix
        // lookup, which needs two components.
        if (k == 2) {
            EXPECT_STREQ(row.objId.text, "0");
            EXPECT_EQ(row.asnDescriptor, nullptr);
            continue;
        }
        EXPECT_NE(row.asnDescriptor, nullptr) << "no ASN.1 type for " << row.name;
        ASSERT_GE(row.objId.count, 3u) << row.name;
        auto it = groupOfPrefix.find({row.objId.components[0], row.objId.components[1]});
        ASSERT_NE(it, groupOfPrefix.end()) << row.name;
        EXPECT_EQ(MdmiKpiMap::GetKpiLibType(k), it->second) << row.name;
    }
}

TEST(KpiCatalogue, EachRowCarriesItsOwnType) {
    // The ASN.1 type names of the catalogue, written with hyphens as the modules spell them.
    const std::map<int, std::string> typeOf = {
#define MDMI_KPI(type, name, group, oid, asnType) {type, #asnType},
#include "catalogue/KpiCatalogue.def"
#undef MDMI_KPI
    };
    for (const auto& [k, type] : typeOf) {
        if (k == 2) continue;
        // C identifiers cannot hold hyphens, so the catalogue's MCC_MNC must become MCC-MNC before
        // it can match the descriptor's name.
        std::string asn1Name = type;
        for (char& c : asn1Name)
            if (c == '_') c = '-';
        const asn_TYPE_descriptor_t* d = MdmiKpiMap::sKpiMap.at(k).asnDescriptor;
        ASSERT_NE(d, nullptr) << type;
        EXPECT_EQ(d->name, asn1Name) << k;
    }
}

TEST(KpiCatalogue, SharedTypesAreOneDescriptor) {
    // The comparisons below are between addresses: two descriptors with equal names would still
    // fail.
    auto d = [](int k) { return MdmiKpiMap::sKpiMap.at(k).asnDescriptor; };
    EXPECT_EQ(d(57), d(58));  // Bandwidth
    EXPECT_EQ(d(37), d(39));  // EmbmsRandomTimePeriodRREvent
    EXPECT_EQ(d(25), d(74));  // EmbmsOutOfService
    ASSERT_NE(d(204), nullptr);
    EXPECT_STREQ(d(204)->name, "WcdmaSystemInformation");
    ASSERT_NE(d(55), nullptr);
    EXPECT_STREQ(d(55)->name, "MCC-MNC");
}
