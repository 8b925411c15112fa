#include "translators/common/Translator.h"

namespace mdmi {
namespace {
using catalogue::kKpiCount;
// Zero-initialised before any static initializer runs, so registration order does not matter.
TranslatorFactory g_factories[kKpiCount];
}  // namespace

bool RegisterTranslatorFactory(int kpiType, TranslatorFactory factory) {
    if (static_cast<unsigned>(kpiType) >= kKpiCount) return false;
    g_factories[kpiType] = factory;
    return true;
}

TranslatorFactory FindTranslatorFactory(int kpiType) {
    return static_cast<unsigned>(kpiType) < kKpiCount ? g_factories[kpiType] : nullptr;
}

}  // namespace mdmi
