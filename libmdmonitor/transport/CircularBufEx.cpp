#include "libmdmonitor/transport/CircularBufEx.h"

#include <cstring>
#include <new>

namespace libmdmonitor {

CircularBufEx::~CircularBufEx() { Clear(); }

bool CircularBufEx::InitBuffer(int size) {
    Clear();
    if (size < 1) return false;
    data = new (std::nothrow) uint8_t[size];
    marks = new (std::nothrow) uint8_t[size]();
    if (data == nullptr || marks == nullptr) {
        Clear();
        return false;
    }
    capacity = size;
    writePos = 0;
    readPos = 0;
    return true;
}

void CircularBufEx::Clear() {
    delete[] data;
    delete[] marks;
    data = nullptr;
    marks = nullptr;
    writePos = -1;
    readPos = -1;
    capacity = 0;
}

bool CircularBufEx::IsFull() const {
    if (capacity <= 0) return true;
    return (writePos + 1) % capacity == readPos;
}

bool CircularBufEx::IsEmpty() const {
    if (capacity <= 0) return true;
    return writePos == readPos;
}

int CircularBufEx::GetEmptySpace() const {
    const int space = readPos - writePos - 1;
    return readPos > writePos ? space : space + capacity;
}

bool CircularBufEx::CheckIn(const uint8_t* p, int len) {
    if (p == nullptr) return false;
    if (len < 1) return true;
    if (GetEmptySpace() < len) return false;
    if (capacity <= 0 || IsFull() || data == nullptr) return false;
    // First piece up to the end of the array, the rest from its start; the free byte before readPos is
    // guaranteed by the space check.
    const int first = len < capacity - writePos ? len : capacity - writePos;
    std::memcpy(data + writePos, p, first);
    if (len > first) std::memcpy(data, p + first, len - first);
    const int last = (writePos + len - 1) % capacity;
    marks[last] = 1;
    writePos = (writePos + len) % capacity;
    return true;
}

int CircularBufEx::CheckOut(uint8_t* dst, int max) {
    if (dst == nullptr) return -1;
    if (max < 1) return 0;
    int copied = 0;
    while (copied < max && !IsEmpty()) {
        // One contiguous stretch: up to the end of the array or to writePos, whichever comes first.
        const int end = writePos > readPos ? writePos : capacity;
        int n = end - readPos;
        if (n > max - copied) n = max - copied;
        // Stop after the end of the record, if it lies in this stretch.
        const void* mark = std::memchr(marks + readPos, 1, static_cast<size_t>(n));
        const bool recordEnds = mark != nullptr;
        if (recordEnds) n = static_cast<int>(static_cast<const uint8_t*>(mark) - (marks + readPos)) + 1;
        std::memcpy(dst + copied, data + readPos, n);
        if (recordEnds) marks[readPos + n - 1] = 0;
        copied += n;
        readPos = (readPos + n) % capacity;
        if (recordEnds) break;
    }
    return copied;
}

}  // namespace libmdmonitor
