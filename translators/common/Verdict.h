// For translators whose value may be withheld without telling the base (a back-off under its threshold,
// an uplink grant MCS of 0, a record of a version the translator does not read after a field decided it
// was worth looking at): the fill function says one of three things instead of true or false.
//
//   TranslateVerdict<MCS_t>(*this, kpiObj, Record(0x700A), [](Reader& r, MCS_t& v) {
//       v.mcsIndex = ...;
//       return v.mcsIndex == 0 ? Verdict::Untold : Verdict::Value;
//   });
//
// The rest of the shape is the form's: the input's check and its "nothing" mechanism, a null body or a
// short read is nothing, a failed allocation (r.fail()) is no value and nothing told, the value is encoded
// and the structure always released.
#pragma once

#include <cstddef>
#include <cstdint>

#include "translators/common/TranslatorForm.h"

namespace mdmi::form {

enum class Verdict {
    Value,    // encode and store the value
    Nothing,  // the input yields nothing, told by the input's mechanism
    Untold,   // no value, and the base is told nothing (the result flag is left alone)
};

// One input: true when it was this one's (its outcome is decided), false when not, so that inputs chain
// with ||.
template <typename T, typename Fill>
bool TranslateVerdict(BaseTranslator& t, KpiObj& kpiObj, const Input& in, Fill&& fill) {
    const uint8_t* data = nullptr;
    size_t length = 0;
    switch (Select(t, in, data, length)) {
        case Selected::NotMine: return false;
        case Selected::Nothing: ReportNothing(t, in.via); return true;
        case Selected::Body: break;
    }
    bool failed = false;
    const int version = in.kind == Input::ApMessage ? t.GetTranslateDataVersion() : t.GetICDVersion();
    Reader r(t, data, length, &failed, version);
    AsnValue<T> value(t.asnDescriptor());
    const Verdict verdict = fill(r, *value);
    if (failed) return true;
    if (verdict == Verdict::Nothing || !r.ok()) {
        ReportNothing(t, in.via);
        return true;
    }
    if (verdict == Verdict::Value) value.encodeInto(kpiObj);
    return true;
}

}  // namespace mdmi::form
