// A ring of whole records: a record is checked in entirely or not at all, and a check-out returns at most one
// record (the mark of each record's last byte tells where it ends). One byte always stays free.
#pragma once

#include <cstdint>

#include "mdmi_platform/export.h"

namespace libmdmonitor {

class MDMI_EXPORT CircularBufEx {
public:
    CircularBufEx() = default;
    ~CircularBufEx();

    CircularBufEx(const CircularBufEx&) = delete;
    CircularBufEx& operator=(const CircularBufEx&) = delete;

    bool InitBuffer(int size);
    void Clear();
    bool IsFull() const;
    bool IsEmpty() const;
    int GetEmptySpace() const;
    bool CheckIn(const uint8_t* p, int len);
    // Copies up to max bytes of the oldest record; the rest of a longer record follows on the next call.
    int CheckOut(uint8_t* dst, int max);

private:
    uint8_t* data = nullptr;
    uint8_t* marks = nullptr;
    int32_t capacity = 0;
    int32_t writePos = -1;
    int32_t readPos = -1;
};

}  // namespace libmdmonitor
