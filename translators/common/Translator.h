// The common translator shape. A translator is written as
//
//   MDMI_TRANSLATOR(bandIndicatorValue) {
//       if (!(CheckICD(TRAP_TYPE_ICD_RECORD, 0x7100) & 1)) return;
//       ...
//   }
//
// which declares translator_class_MDMI_bandIndicatorValue, registers its factory under the KPI's type and
// opens the body of its TranslateEx(KpiObj& kpiObj). A translator with state of its own or a Query of its
// own declares its class by hand and registers it with MDMI_REGISTER_TRANSLATOR(name). A KPI without a row
// in catalogue/TranslatorRegistry.def fails to compile, naming the translator. Most translators are written
// in the declarative form of translators/common/TranslatorForm.h instead (see translators/README.md).
#pragma once

#include "BaseTranslator.h"
#include "translators/common/AsnHelpers.h"
#include "catalogue/Catalogue.h"
#include "base/RecordReader.h"

namespace mdmi {

using TranslatorFactory = BaseTranslator* (*)(bool flag);

// Called by static initializers; false for a kpiType outside the catalogue.
bool RegisterTranslatorFactory(int kpiType, TranslatorFactory factory);
// Null when no translator is built for the KPI.
TranslatorFactory FindTranslatorFactory(int kpiType);

}  // namespace mdmi

#define MDMI_REGISTER_TRANSLATOR(name)                                                                 \
    static_assert(::catalogue::InRegistry(::kpi::name),                                                 \
                  "translator " #name " has no row in catalogue/TranslatorRegistry.def");               \
    static const bool mdmi_registered_##name = ::mdmi::RegisterTranslatorFactory(                      \
        ::kpi::name, [](bool flag) -> BaseTranslator* { return new translator_class_MDMI_##name(flag); })

#define MDMI_TRANSLATOR(name)                                     \
    class translator_class_MDMI_##name : public BaseTranslator {  \
    public:                                                       \
        using BaseTranslator::BaseTranslator;                     \
        void TranslateEx(KpiObj& kpiObj) override;                \
    };                                                            \
    MDMI_REGISTER_TRANSLATOR(name);                               \
    void translator_class_MDMI_##name::TranslateEx(KpiObj& kpiObj)
