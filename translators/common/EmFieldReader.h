// Bounded reads of an EM message's fields by path, through the framework's EM message view. A field the
// message does not carry reads as 0 and marks the reader short, the way RecordReader treats bytes beyond
// a record: the translator then reports nothing instead of a value made of missing fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "BaseTranslator.h"
#include "EmMessage.h"

class EmFieldReader {
public:
    explicit EmFieldReader(const BaseTranslator& translator) : m_em(translator.GetEmMessage()) {}

    // True while every field read so far was present.
    bool ok() const { return m_em != nullptr && !m_short; }

    // The field as a signed 32-bit number, as GET_INT_ reads it.
    int32_t i32(const char* path) {
        int64_t value = 0;
        if (m_em == nullptr || path == nullptr || !m_em->getInt(path, value)) {
            m_short = true;
            return 0;
        }
        return static_cast<int32_t>(value);
    }
    uint32_t u32(const char* path) { return static_cast<uint32_t>(i32(path)); }

    // The field at a path formed from a printf format with one index ("info[%zu].plmn_details").
    int32_t i32(const char* format, size_t index) {
        char path[kMaxPath];
        const int n = std::snprintf(path, sizeof path, format, index);
        if (n < 0 || static_cast<size_t>(n) >= sizeof path) {
            m_short = true;
            return 0;
        }
        return i32(path);
    }
    uint32_t u32(const char* format, size_t index) { return static_cast<uint32_t>(i32(format, index)); }

private:
    static constexpr size_t kMaxPath = 96;
    const EmMessage* m_em;
    bool m_short = false;
};
