// An EM field path formed from a printf format and its indexes ("inter_freq[%zu].inter_cell[%zu].pci"),
// for messages whose lists nest.
#pragma once

#include <cstddef>
#include <cstdio>

class EmPath {
public:
    template <typename... Index>
    explicit EmPath(const char* format, Index... index) {
        const int n = std::snprintf(m_text, sizeof m_text, format, static_cast<size_t>(index)...);
        m_formed = n >= 0 && static_cast<size_t>(n) < sizeof m_text;
    }
    // False when the path did not fit (or the format failed): there is no such field to read.
    explicit operator bool() const { return m_formed; }
    const char* c_str() const { return m_text; }

private:
    char m_text[128];
    bool m_formed = false;
};
