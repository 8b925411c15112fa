// The declarative translator form. A translator is its input, its MDMI type, and either a member table or
// a small value function; the fixed shape around them (check, body, version, nothing, fill, encode,
// release) is written once, here. The guide for writing one is translators/README.md.
//
//   // "members b1, b2": one row per member
//   MDMI_ICD_MEMBERS(newCellEvent, NewCellEventType_t, Event(0x7601),
//                    {&NewCellEventType_t::cellType, U8(1)},
//                    {&NewCellEventType_t::newCellCause, U8(2)})
//
//   // a little logic: the reader is bounded, the outcome is decided once
//   MDMI_VALUE(rrcStateChangeEvent, RrcStateChangeEvent_t, Event(0x7602), [](Reader& r, auto& v) {
//       v.previousState = r.u8(1);
//       return Lookup(kRrcState, r.u8(2), v.newState);  // no entry: nothing
//   })
//
// The outcome of an input is decided once, by the engine: not the translator's (another input, or a
// version it does not take: the base is told nothing), nothing (a null body, a short read, a row or value
// function saying false: SkipTranslate() or the cleared result flag, whichever the translator's input
// names), a failed allocation (no value, the base is told nothing), or the encoded value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "BaseTranslator.h"
#include "translators/common/AsnHelpers.h"
#include "translators/common/IcdInput.h"
#include "translators/common/MemberTable.h"
#include "translators/common/Translator.h"

namespace mdmi::form {

// How an input of the translator's own that yields nothing is told to the base, named once per
// translator: SkipTranslate() or the cleared result flag.
constexpr Nothing Skip = Nothing::Skip;
constexpr Nothing ClearResult = Nothing::ClearResult;

// ---------------------------------------------------------------------------------------------------------
// Inputs.

struct Input {
    enum Kind : uint8_t { IcdRecord, IcdEvent, ApMessage, EmMessage, PluginValue };
    Kind kind;
    uint32_t id;
    const char* emName;
    int version;  // the one version taken; kAnyVersion: every version (the value function looks)
    Nothing via;

    static constexpr int kAnyVersion = -1;
    // The same input, taking another version (Event(0x7585).ofVersion(2)) or every version.
    constexpr Input ofVersion(int v) const {
        Input in = *this;
        in.version = v;
        return in;
    }
    constexpr Input anyVersion() const { return ofVersion(kAnyVersion); }
};

// ICD record or event `id` of version 1 (trap types 7 and 8); a null body yields nothing via `via`.
constexpr Input Record(uint16_t id, Nothing via = ClearResult) { return {Input::IcdRecord, id, nullptr, 1, via}; }
constexpr Input Event(uint16_t id, Nothing via = ClearResult) { return {Input::IcdEvent, id, nullptr, 1, via}; }
// AP-side message `id`, data version 1 (the 32-bit value at offset 0 of the record).
constexpr Input Ap(uint32_t id, Nothing via = ClearResult) { return {Input::ApMessage, id, nullptr, 1, via}; }
// A value the plug-in makes itself (0 deviceName, 1 mibVersion); there is no body.
constexpr Input Plugin(uint32_t id, Nothing via = Skip) { return {Input::PluginValue, id, nullptr, Input::kAnyVersion, via}; }
// Engineering-mode message by name; its fields are read by path.
constexpr Input Em(const char* name, Nothing via = ClearResult) {
    return {Input::EmMessage, 0, name, Input::kAnyVersion, via};
}

// What the check of an input found.
enum class Selected { NotMine, Nothing, Body };

// Makes the input's check; for a record of ours hands out the bounded body and its version (the ICD record
// or event version, or the AP record's data version; 0 for the other inputs). A null body yields nothing
// whatever the version; another version is not ours.
inline Selected Select(BaseTranslator& t, const Input& in, const uint8_t*& data, size_t& length, int& version) {
    version = 0;
    switch (in.kind) {
        case Input::IcdRecord:
        case Input::IcdEvent: {
            const TRAP_TYPE type = in.kind == Input::IcdRecord ? TRAP_TYPE_ICD_RECORD : TRAP_TYPE_ICD_EVENT;
            const IcdFrameView* frame = t.CheckICDFrame(type, in.id);  // one call for body, length and version
            if (frame == nullptr) return Selected::NotMine;
            data = frame->body;
            if (data == nullptr) return Selected::Nothing;
            version = frame->version;
            if (in.version != Input::kAnyVersion && version != in.version) return Selected::NotMine;
            length = frame->bodyLength;
            return Selected::Body;
        }
        case Input::ApMessage:
            // An AP record reads its version first; an empty one has version 0.
            if (!(t.CheckMsg(KPI_SOURCE_AP, in.id) & 1)) return Selected::NotMine;
            data = t.GetTranslateData();
            version = t.GetTranslateDataVersion();
            if (in.version != Input::kAnyVersion && version != in.version) return Selected::NotMine;
            length = t.GetTranslateDataLength();
            return Selected::Body;
        case Input::EmMessage:
            return (t.CheckEmMsg(in.emName) & 1) ? Selected::Body : Selected::NotMine;
        case Input::PluginValue:
            return (t.CheckMsg(KPI_SOURCE_PLUGIN, in.id) & 1) ? Selected::Body : Selected::NotMine;
    }
    return Selected::NotMine;
}

inline Selected Select(BaseTranslator& t, const Input& in, const uint8_t*& data, size_t& length) {
    int version = 0;
    return Select(t, in, data, length, version);
}

// ---------------------------------------------------------------------------------------------------------
// The engine.

namespace detail {

// Zero-fills T, lets fill(reader, value) say value or nothing, and ends the translation accordingly.
template <typename T, typename R, typename Fill>
void Conclude(BaseTranslator& t, KpiObj& kpiObj, Nothing via, R& r, bool* failed, Fill&& fill) {
    AsnValue<T> value(t.asnDescriptor());
    const bool said = fill(r, *value);
    if (*failed) return;  // an allocation failed: released, nothing stored, nothing told
    if (!said || !r.ok()) {
        ReportNothing(t, via);
        return;
    }
    value.encodeInto(kpiObj);
}

// One input: true when the input was this one's (its outcome is decided), false when not.
template <typename T, typename Fill>
bool Translate(BaseTranslator& t, KpiObj& kpiObj, const Input& in, Nothing via, Fill&& fill) {
    const uint8_t* data = nullptr;
    size_t length = 0;
    int version = 0;
    switch (Select(t, in, data, length, version)) {
        case Selected::NotMine: return false;
        case Selected::Nothing: ReportNothing(t, via); return true;
        case Selected::Body: break;
    }
    // A value function reads either a body (Reader&) or an EM message (EmReader&); rows read both.
    bool failed = false;
    if (in.kind == Input::EmMessage) {
        if constexpr (std::is_invocable_v<Fill&, EmReader&, T&>) {
            EmReader r(t, &failed);
            Conclude<T>(t, kpiObj, via, r, &failed, fill);
        }
    } else {
        if constexpr (std::is_invocable_v<Fill&, Reader&, T&>) {
            Reader r(t, data, length, &failed, version);
            Conclude<T>(t, kpiObj, via, r, &failed, fill);
        }
    }
    return true;
}

}  // namespace detail

// A value function with its rows: fills from a member table.
template <typename T, size_t N>
auto FromRows(const Row<T> (&rows)[N]) {
    return [&rows](auto& r, T& v) { return FillRows(r, v, rows); };
}

// A translator's own constant table, named at compile time: each row folds into the read it names, so the
// table is not walked at run time.
template <typename T, const auto& Rows>
struct TableFill {
    template <typename R>
    [[gnu::flatten]] bool operator()(R& r, T& v) const {
        return FillRows(r, v, Rows);
    }
};

template <typename T, const auto& Rows>
void TranslateTable(BaseTranslator& t, KpiObj& kpiObj, const Input& in) {
    detail::Translate<T>(t, kpiObj, in, in.via, TableFill<T, Rows>{});
}

template <typename T, typename Fill>
void TranslateValue(BaseTranslator& t, KpiObj& kpiObj, const Input& in, Fill&& fill) {
    detail::Translate<T>(t, kpiObj, in, in.via, std::forward<Fill>(fill));
}

// One link of a chain: an input and what it yields.
template <typename Fill>
struct Link {
    Input input;
    Fill fill;
};
template <typename Fill>
Link<std::decay_t<Fill>> On(const Input& in, Fill&& fill) {
    return {in, std::forward<Fill>(fill)};
}

// Checks that chain: each link's input is checked in order; the first that is the translator's decides
// the outcome, told by the chain's one mechanism. With no input current every check is made once.
template <typename T, typename... Fills>
void TranslateChain(BaseTranslator& t, KpiObj& kpiObj, Nothing via, const Link<Fills>&... links) {
    (detail::Translate<T>(t, kpiObj, links.input, via, links.fill) || ...);
}

}  // namespace mdmi::form

// A translator whose value is filled by a member table: MDMI_ICD_MEMBERS(kpiName, Type_t, input, rows...).
// Rows: {&Type_t::member, source}, guards (NothingWhen / NothingUnless), Value(source) for an integer type.
#define MDMI_ICD_MEMBERS(name, T, input, ...)                                   \
    MDMI_TRANSLATOR(name) {                                                     \
        using namespace ::mdmi::form;                                           \
        static constexpr Row<T> kRows[] = {__VA_ARGS__};                        \
        TranslateTable<T, kRows>(*this, kpiObj, input);                         \
    }

// A translator whose MDMI type is one INTEGER or ENUMERATED: its source, then its guards.
#define MDMI_ICD_INTEGER(name, T, input, source, ...)                           \
    MDMI_ICD_MEMBERS(name, T, input, Value(source), ##__VA_ARGS__)

// A translator with a little logic: fill is a function (reader, value) -> bool, false meaning nothing.
#define MDMI_VALUE(name, T, input, ...)                                         \
    MDMI_TRANSLATOR(name) {                                                     \
        using namespace ::mdmi::form;                                           \
        TranslateValue<T>(*this, kpiObj, input, __VA_ARGS__);                   \
    }

// A translator with several inputs in order: MDMI_CHAIN(kpiName, Type_t, via, On(input, fill)...).
#define MDMI_CHAIN(name, T, via, ...)                                           \
    MDMI_TRANSLATOR(name) {                                                     \
        using namespace ::mdmi::form;                                           \
        TranslateChain<T>(*this, kpiObj, via, __VA_ARGS__);                     \
    }
