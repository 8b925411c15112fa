// The translator registry against the translators built: how many of the registry's translators exist,
// and which are still missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "catalogue/Catalogue.h"
#include "support/PluginHarness.h"

TEST(TranslatorRegistry, BuiltTranslatorsAgainstTheRegistry) {
    auto& h = mdmi_test::PluginHarness::Get();
    int built = 0;
    std::string missing;
    for (const catalogue::RegistryRow& row : catalogue::kRegistry) {
        const BaseTranslator* t = h.translator(row.kpiType);
        if (t == nullptr) {
            missing += std::string(" ") + row.name;
            continue;
        }
        ++built;
        EXPECT_EQ(t->kpiName(), row.name);
        EXPECT_EQ(t->constructedWithFlag(), row.flag) << row.name;
    }
    // A translator outside the registry would never be created: the build refuses one, so every filled
    // slot is a registry row.
    for (int k = 0; k < catalogue::kKpiCount; ++k) {
        if (h.translator(k) != nullptr) {
            EXPECT_TRUE(catalogue::InRegistry(k)) << k;
        }
    }
    std::printf("%d of %d built; without a translator:%s\n", built, catalogue::kRegistryCount, missing.c_str());
    EXPECT_EQ(catalogue::kRegistryCount, 158);
    EXPECT_EQ(catalogue::kKpiCount, 253);
    EXPECT_GT(built, 0);
}
