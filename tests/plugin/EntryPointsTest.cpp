/*
 * Drives the loaded plug-in library through its exported functions and checks what callers depend
 * on: exact symbol names, fixed answers when no manager exists, and the manager's lookups, queries
 * and log lines. The library holds one manager at a time, created by initialize and removed by
 * finalize, and the tests share it. The ManagerLifecycle tests take it down and put a new one
 * back; the Manager tests reach the live one through the harness. Much of the behaviour shows in
 * the log, so a capture has to be started before the call it observes.
 */
#include <android/log.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "mdmi_platform/log_capture.h"
#include "support/BuildPrograms.h"
#include "support/PluginHarness.h"
#include "plugin/TranslatorManager.h"
#include "tools/common/PluginLoader.h"

using mdmi_platform::ScopedLogCapture;

namespace {

// Returns the command's standard output. A pipe that cannot be opened gives an empty string, and
// the exit status is not reported, so the caller has to check for empty output. The unique_ptr
// calls pclose on the way out, which also waits for the child process.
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
    const std::string symbols = RunCommand(std::string(mdmi_test::kNm) + " -D --defined-only " + MDMI_LIBRARY_PATH);
    ASSERT_FALSE(symbols.empty());
    // nm prints the name last on each line, after a space. The leading space and the added newline
    // make each search match a whole name, not part of a longer one. enforceUserLoad is the one
    // function listed under its mangled C++ name, so giving it C linkage would break its callers'
    // lookup.
    for (const char* name : {" initialize", " finalize", " _Z15enforceUserLoadv", " getTranslatorConfig",
                             " getKpiTypeMapByOid", " getKpiGroupId", " getTrapTableByKpi", " translateKpi",
                             " queryKpi", " setPacketPayloadSize", " setPacketPayloadType", " setModemBaseTime",
                             " g_manager"})
        EXPECT_NE(symbols.find(std::string(name) + "\n"), std::string::npos) << name;
    // Hidden by default: internal helpers stay out of the dynamic symbol table.
    EXPECT_EQ(symbols.find("RegisterTranslatorFactory"), std::string::npos);
}

// dlopen of the loaded library gives the same instance: these tests take the harness's manager down
// and leave a fresh one behind.
class ManagerLifecycle : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(plugin.load(MDMI_LIBRARY_PATH)) << plugin.error(); }
    // Tests that run later in this process use the same library and expect a manager, so one is
    // created here even when the test body failed halfway.
    void TearDown() override { plugin.initialize(); }

    // The answers differ by function: 255 for the OID map and the group, 3 for the packet
    // settings, null for pointers and 0 for the rest. They are distinct from a live manager's
    // answers in places: type 4 has group 255 here but -1 when a manager exists. setModemBaseTime
    // returns nothing to check and just has to come back.
    void ExpectNoManagerAnswers() {
        ObjId oid("1.2");
        std::map<int, ObjId*> map;
        KpiObj obj;
        EXPECT_EQ(plugin.manager(), nullptr);
        EXPECT_EQ(plugin.finalize(), 0);
        EXPECT_EQ(plugin.enforceUserLoad(), 0);
        EXPECT_EQ(plugin.getTranslatorConfig(), nullptr);
        EXPECT_EQ(plugin.getKpiTypeMapByOid(oid, map), 255);
        EXPECT_TRUE(map.empty());
        EXPECT_EQ(plugin.getKpiGroupId(4), 255);
        EXPECT_EQ(plugin.getTrapTableByKpi(56), nullptr);
        EXPECT_EQ(plugin.translateKpi(56, 0, 0, 0, KPI_SOURCE_ICD, obj, 0, nullptr, nullptr), 0);
        EXPECT_EQ(plugin.queryKpi(true, 0, 3, 0, obj, nullptr), 0);
        EXPECT_EQ(plugin.setPacketPayloadSize(oid, 10), 3);
        EXPECT_EQ(plugin.setPacketPayloadType(oid, OTA_PACKET_TYPE_WITH_PAYLOAD), 3);
        plugin.setModemBaseTime(0, 5);
    }
    PluginLoader plugin;
};

TEST_F(ManagerLifecycle, WithoutAManagerEveryEntryPointAnswersItsFixedValue) {
    plugin.finalize();
    ExpectNoManagerAnswers();
    EXPECT_EQ(plugin.initialize(), 0);
    EXPECT_NE(plugin.manager(), nullptr);
    EXPECT_EQ(plugin.initialize(), 0);  // a second initialize replaces the manager, nothing is lost
    EXPECT_EQ(plugin.finalize(), 0);
    ExpectNoManagerAnswers();  // after finalize, as without a manager
}

TEST_F(ManagerLifecycle, ConstructionAnnouncesEachTranslatorInRegistryOrder) {
    // The old manager goes before the capture starts, so that the first record is the new
    // manager's constructor line and not output from the teardown.
    plugin.finalize();
    ScopedLogCapture capture;
    plugin.initialize();
    std::vector<mdmi_platform::LogRecord> records = capture.Take();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0].priority, ANDROID_LOG_DEBUG);
    EXPECT_EQ(records[0].tag, "MDMI-TranslatorManager");
    EXPECT_EQ(records[0].text, "Constructor()");
    std::vector<std::string> announced;
    // Other components log during construction too, so the announcements are picked out by tag and
    // priority before their order is compared.
    for (const auto& r : records)
        if (r.tag == "Ostrel-TranslatorUtils" && r.priority == ANDROID_LOG_INFO) announced.push_back(r.text);
    // Registry order starts deviceName, mibVersion, roamingIndicator (fooBar has the OID "0").
    ASSERT_GE(announced.size(), 4u);
    EXPECT_EQ(announced[0], "New MDMI Translator(deviceName), type=0, oid=1.1.1.1");
    EXPECT_EQ(announced[1], "New MDMI Translator(mibVersion), type=1, oid=1.1.1.2");
    EXPECT_EQ(announced[2], "New MDMI Translator(roamingIndicator), type=3, oid=1.1.2.1");
    // Type 2 comes after type 3: registry order is not the order of KPI types, and code must not
    // rely on the two agreeing.
    EXPECT_EQ(announced[3], "New MDMI Translator(fooBar), type=2, oid=0");
    // Slots without a translator are null and are skipped. Of those filled, type 3 alone is
    // constructed with the flag set.
    TranslatorManagerBase* m = plugin.manager();
    for (int k = 0; k < m->getKpiSize(); ++k)
        if (BaseTranslator* t = m->getTranslator(k)) {
            EXPECT_EQ(t->constructedWithFlag(), k == 3) << k;
        }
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
    // With a manager present, both a valid type without a group (4) and a type beyond the last one
    // (300) answer -1.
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
    // The last valid type is 252, so 253 is the first to be refused. It gives null and an error
    // line in the log.
    EXPECT_EQ(h.manager()->getObjId(253), nullptr);
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_ERROR, "MDMI-TranslatorManager", "getObjId() with invalid objType=253"));
    auto* manager = static_cast<TranslatorManager*>(h.manager());
    EXPECT_EQ(manager->getAsnTypeDescriptor(-2), nullptr);
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_ERROR, "MDMI-TranslatorManager",
                                 "getAsnTypeDescriptor() with invalid kpiType=-2"));
    // Null has two meanings here: an invalid type, which also logs an error, and a valid type that
    // has no ASN.1 descriptor.
    EXPECT_EQ(manager->getAsnTypeDescriptor(2), nullptr);  // fooBar has no type
    ASSERT_NE(manager->getAsnTypeDescriptor(56), nullptr);
    EXPECT_STREQ(manager->getAsnTypeDescriptor(56)->name, "BandIndicator");
}

TEST(Manager, OidPrefixMapAndPayloadSettings) {
    auto& h = mdmi_test::PluginHarness::Get();
    std::map<int, ObjId*> map;
    // The OID given is a prefix. Type 56 has 1.2.2.2.2 and so falls under 1.2.2.2. The result is 0
    // when something matched and 1 when nothing did, in which case the map stays empty.
    EXPECT_EQ(h.plugin().getKpiTypeMapByOid(ObjId("1.2.2.2"), map), 0);
    EXPECT_EQ(map.size(), 8u);  // the eight serving cell identity values
    EXPECT_EQ(map.count(56), 1u);
    std::map<int, ObjId*> none;
    EXPECT_EQ(h.plugin().getKpiTypeMapByOid(ObjId("1.12"), none), 1);
    EXPECT_TRUE(none.empty());

    EXPECT_EQ(h.plugin().setPacketPayloadSize(ObjId("1.2.2.2.2"), 64), 0);
    EXPECT_EQ(h.translator(56)->m_packetPayloadSize, 64);
    // The translator is shared by the tests, so the size goes back to 0 to keep a limit of 64 from
    // reaching later translations.
    EXPECT_EQ(h.plugin().setPacketPayloadSize(ObjId("1.2.2.2.2"), 0), 0);
    // An OID that matches no KPI answers 1, which differs from the 3 given when there is no
    // manager.
    EXPECT_EQ(h.plugin().setPacketPayloadSize(ObjId("1.2.2.9"), 64), 1);
    EXPECT_EQ(h.plugin().setPacketPayloadType(ObjId("9.9"), OTA_PACKET_TYPE_HEADER_ONLY), 1);
}

// Each entry names the source and id a translator responds to: record 0x7100 from the ICD source
// for type 56, id 21 from the AP source for type 3. The tests below build their input from these
// pairs.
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
    // The manager logs the query before the result is known to the caller, so the line is there
    // even though the query is refused. Index 127 appears as [0], while the 5 used further down
    // appears unchanged.
    EXPECT_EQ(h.query(3, true, 127).result, 2);  // roamingIndicator's own Query skips
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_DEBUG, "MDMI-TranslatorManager",
                                 "[0]queryKpi() with kpiType=3, isPeriodicReport=1"));
    EXPECT_EQ(h.query(56, false, 5).result, 0);  // nothing cached: the base answers 0 unchanged
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_DEBUG, "MDMI-TranslatorManager",
                                 "[5]queryKpi() with kpiType=56, isPeriodicReport=0"));
    EXPECT_EQ(h.query(4, true).result, 0);  // empty slot
}

TEST(Manager, CachedValuesAnswerPeriodicQueriesOnly) {
    auto& h = mdmi_test::PluginHarness::Get();
    BaseTranslator* cellId = h.translator(62);
    KpiObj cached;
    // A BER integer: tag 02, length 02, then 0x03E8, which is 1000. The cache holds encoded bytes,
    // and the trap must carry them unchanged.
    const uint8_t value[] = {0x02, 0x02, 0x03, 0xE8};
    cached.SetByteArray(value, sizeof value);
    // The value is stored under index 0, and the periodic query below finds it with index 127.
    cellId->StoreKpiObjCache(cached, 0);
    ScopedLogCapture capture;
    // A cached value is not enough: a query that is not periodic gets 2 and an error line.
    EXPECT_EQ(h.query(62, false).result, 2);
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_ERROR, "MDMI-TranslatorManager", "Not support query mode."));
    auto periodic = h.query(62, true, 127, 1420070400123456UL);
    ASSERT_EQ(periodic.result, 1);
    EXPECT_EQ(periodic.trap.oidText, "1.2.2.2.8");
    EXPECT_EQ(std::vector<uint8_t>(periodic.trap.value, periodic.trap.value + periodic.trap.valueLength),
              std::vector<uint8_t>(value, value + sizeof value));
    // The time goes in with three more digits than the trap carries: 1420070400123456 divided by
    // 1000 is 1420070400123, with the remainder dropped.
    EXPECT_EQ(periodic.trap.timeMillis, 1420070400123UL);
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_DEBUG, "MDMI-TranslatorManager", "[0]makeMdmiTrapMessage() kpiType=62"));
}

TEST(Manager, ResultsOtherThanOneLeaveTheKpiObjAlone) {
    auto& h = mdmi_test::PluginHarness::Get();
    // Not the translator's input (0), its input yielding nothing (2): no trap message either way.
    auto notMine = h.ap(56, 21, {1, 0, 0, 0});
    // Id 21 from the AP source belongs to type 3's table, not to type 56's, so this translator
    // leaves the input alone.
    EXPECT_EQ(notMine.result, 0);
    EXPECT_TRUE(notMine.message.empty());
    // The id matches this time, but 0xFFFF at offset 2, where the band indicator sits, yields no
    // value. That is result 2 rather than 0.
    auto nothing = h.icdRecord(56, 0x7100, 1, mdmi_test::Bytes(32).at(2, 0xFFFF, 2));
    EXPECT_EQ(nothing.result, 2);
    EXPECT_TRUE(nothing.message.empty());
}
