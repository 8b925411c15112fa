// Selecting an ICD record or event and handing out its body: the first steps every ICD translator takes.
#pragma once

#include <cstdint>

#include "BaseTranslator.h"
#include "base/RecordReader.h"

namespace mdmi {

// How a translator says that an input of its own yields nothing.
enum class Nothing { Skip, ClearResult };

inline void ReportNothing(BaseTranslator& t, Nothing via) {
    if (via == Nothing::Skip)
        t.SkipTranslate();
    else
        t.m_result = false;
}

// True when the current input is the ICD record (or event) `id` of `version` with a body, handed out
// bounded by the bytes delivered. A null body is reported as nothing, whatever the version; another
// version stops silently. False means: stop.
inline bool IcdBody(BaseTranslator& t, TRAP_TYPE type, uint16_t id, uint8_t version, Nothing via,
                    RecordReader& body) {
    if (!(t.CheckICD(type, id) & 1)) return false;
    const uint8_t* p = t.GetICDMsgPtr();
    if (p == nullptr) {
        ReportNothing(t, via);
        return false;
    }
    if (t.GetICDVersion() != version) return false;
    body = RecordReader(p, t.GetICDMsgLength());
    return true;
}

}  // namespace mdmi
