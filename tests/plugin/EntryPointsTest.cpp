#include <android/log.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "mdmi_platform/log_capture.h"
#include "support/PluginHarness.h"
#include "tools/common/PluginLoader.h"

using mdmi_platform::ScopedLogCapture;

namespace {

std::string RunCommand(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return out;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe.get())) > 0) out.append(buf.data(), n);
    return out;
}

}  // namespace

TEST(EntryPoints, ExportedSymbolsHaveTheirExactNames) {
    const std::string symbols = RunCommand(std::string("nm -D --defined-only ") + MDMI_LIBRARY_PATH);
    ASSERT_FALSE(symbols.empty());
    for (const char* name : {" initialize", " finalize", " _Z15enforceUserLoadv", " getTranslatorConfig",
                             " getKpiTypeMapByOid", " getKpiGroupId", " getTrapTableByKpi", " translateKpi",
                             " queryKpi", " setPacketPayloadSize", " setPacketPayloadType", " setModemBaseTime",
                             " g_manager"})
        EXPECT_NE(symbols.find(std::string(name) + "\n"), std::string::npos) << name;
    // Hidden by default: internal helpers stay out of the dynamic symbol table.
    EXPECT_EQ(symbols.find("RegisterTranslatorFactory"), std::string::npos);
}

// A second, private load of the library: its own g_manager, not the harness's.
class WithoutManager : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(plugin.load(MDMI_LIBRARY_PATH)) << plugin.error(); }
    PluginLoader plugin;
};

TEST_F(WithoutManager, EveryEntryPointAnswersItsFixedValue) {
    // The harness may have initialized the shared library instance; finalize it for this test.
    plugin.finalize();
    ObjId oid("1.2");
    std::map<int, ObjId*> map;
    KpiObj obj;
    EXPECT_EQ(plugin.finalize(), 0);
    EXPECT_EQ(plugin.enforceUserLoad(), 0);
    EXPECT_EQ(plugin.getTranslatorConfig(), nullptr);
    EXPECT_EQ(plugin.getKpiTypeMapByOid(oid, map), 255);
    EXPECT_EQ(plugin.getKpiGroupId(4), 255);
    EXPECT_EQ(plugin.getTrapTableByKpi(56), nullptr);
    EXPECT_EQ(plugin.translateKpi(56, 0, 0, 0, KPI_SOURCE_ICD, obj, 0, nullptr, nullptr), 0);
    EXPECT_EQ(plugin.queryKpi(true, 0, 3, 0, obj, nullptr), 0);
    EXPECT_EQ(plugin.setPacketPayloadSize(oid, 10), 3);
    EXPECT_EQ(plugin.setPacketPayloadType(oid, OTA_PACKET_TYPE_WITH_PAYLOAD), 3);
    plugin.setModemBaseTime(0, 5);
    EXPECT_EQ(plugin.manager(), nullptr);

    // Initialize and finalize again: after finalize, everything is as without a manager.
    EXPECT_EQ(plugin.initialize(), 0);
    EXPECT_NE(plugin.manager(), nullptr);
    EXPECT_EQ(plugin.finalize(), 0);
    EXPECT_EQ(plugin.manager(), nullptr);
    EXPECT_EQ(plugin.getKpiGroupId(4), 255);
    plugin.initialize();  // leave the shared instance as the harness expects it
}

TEST(Manager, ConfigurationAndGroups) {
    auto& h = mdmi_test::PluginHarness::Get();
    TranslatorConfig* config = h.plugin().getTranslatorConfig();
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->version(), "v2.8.2");
    EXPECT_EQ(config->kpiCount(), 253);
    EXPECT_EQ(config->groupCount(), 11);
    EXPECT_EQ(config->baseTime(), 1420070400000000UL);
    ASSERT_EQ(config->ranges().size(), 4u);
    EXPECT_EQ(config->ranges()[1].firstKpiType, 2);
    EXPECT_EQ(config->ranges()[3].lastKpiType, 252);

    ScopedLogCapture capture;
    EXPECT_EQ(h.plugin().getKpiGroupId(4), -1);
    EXPECT_EQ(h.plugin().getKpiGroupId(300), -1);
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_DEBUG, "MDMI-TranslatorManager", "getKpiGroupId(4) = -1"));
    EXPECT_EQ(h.plugin().getKpiGroupId(21), 10);
}

TEST(Manager, ObjIdAndDescriptorLookupsLogInvalidTypes) {
    auto& h = mdmi_test::PluginHarness::Get();
    ScopedLogCapture capture;
    ObjId* oid = h.manager()->getObjId(56);
    ASSERT_NE(oid, nullptr);
    EXPECT_STREQ(oid->text, "1.2.2.2.2");
    EXPECT_EQ(h.manager()->getObjId(253), nullptr);
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_ERROR, "MDMI-TranslatorManager", "getObjId() with invalid objType=253"));
}

TEST(Manager, OidPrefixMapAndPayloadSettings) {
    auto& h = mdmi_test::PluginHarness::Get();
    std::map<int, ObjId*> map;
    EXPECT_EQ(h.plugin().getKpiTypeMapByOid(ObjId("1.2.2.2"), map), 0);
    EXPECT_EQ(map.size(), 8u);  // the eight serving cell identity values
    EXPECT_EQ(map.count(56), 1u);
    std::map<int, ObjId*> none;
    EXPECT_EQ(h.plugin().getKpiTypeMapByOid(ObjId("1.12"), none), 1);
    EXPECT_TRUE(none.empty());

    EXPECT_EQ(h.plugin().setPacketPayloadSize(ObjId("1.2.2.2.2"), 64), 0);
    EXPECT_EQ(h.translator(56)->m_packetPayloadSize, 64);
    EXPECT_EQ(h.plugin().setPacketPayloadSize(ObjId("1.2.2.2.2"), 0), 0);
    EXPECT_EQ(h.plugin().setPacketPayloadSize(ObjId("1.2.2.9"), 64), 1);
    EXPECT_EQ(h.plugin().setPacketPayloadType(ObjId("9.9"), OTA_PACKET_TYPE_HEADER_ONLY), 1);
}

TEST(Manager, TrapTablesRecordEachTranslatorsChecks) {
    auto& h = mdmi_test::PluginHarness::Get();
    const TrapTable* band = h.plugin().getTrapTableByKpi(56);
    ASSERT_NE(band, nullptr);
    ASSERT_EQ(band->size(), 1u);
    EXPECT_EQ((*band)[0].source, KPI_SOURCE_ICD);
    EXPECT_EQ((*band)[0].trapType, TRAP_TYPE_ICD_RECORD);
    EXPECT_EQ((*band)[0].id, 0x7100u);
    const TrapTable* roaming = h.plugin().getTrapTableByKpi(3);
    ASSERT_NE(roaming, nullptr);
    ASSERT_EQ(roaming->size(), 1u);
    EXPECT_EQ((*roaming)[0].source, KPI_SOURCE_AP);
    EXPECT_EQ((*roaming)[0].id, 21u);
    EXPECT_EQ(h.plugin().getTrapTableByKpi(4), nullptr);  // makeCall: no translator
}

TEST(Manager, QueryIndex127IsShownAsZeroAndQueriesAreRefused) {
    auto& h = mdmi_test::PluginHarness::Get();
    ScopedLogCapture capture;
    EXPECT_EQ(h.query(3, true, 127).result, 2);  // roamingIndicator's own Query skips
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_DEBUG, "MDMI-TranslatorManager",
                                 "[0]queryKpi() with kpiType=3, isPeriodicReport=1"));
    EXPECT_EQ(h.query(56, false, 5).result, 0);  // nothing cached: the base answers 0 unchanged
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_DEBUG, "MDMI-TranslatorManager",
                                 "[5]queryKpi() with kpiType=56, isPeriodicReport=0"));
    EXPECT_EQ(h.query(4, true).result, 0);  // empty slot
}

TEST(Manager, ResultsOtherThanOneLeaveTheKpiObjAlone) {
    auto& h = mdmi_test::PluginHarness::Get();
    // Not the translator's input (0), its input yielding nothing (2): no trap message either way.
    auto notMine = h.ap(56, 21, {1, 0, 0, 0});
    EXPECT_EQ(notMine.result, 0);
    EXPECT_TRUE(notMine.message.empty());
    auto nothing = h.icdRecord(56, 0x7100, 1, mdmi_test::Bytes(32).at(2, 0xFFFF, 2));
    EXPECT_EQ(nothing.result, 2);
    EXPECT_TRUE(nothing.message.empty());
}
