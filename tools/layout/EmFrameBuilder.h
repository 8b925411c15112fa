// Builds primitive DHL frames of EM messages from their names and field values, laid out by a layout
// description file: the message ID and SIM field where the layout puts them, every field at its offset and
// width, the peer buffer behind its offset with its size field. Each frame is read back through the decoder
// before it is handed out, so a frame that the decoder would read differently is refused.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "libmdmonitor/decoder/FrameDecoder.h"
#include "tools/layout/LayoutPositions.h"

struct EmFieldValue {
    std::string path;
    bool isBytes = false;
    int64_t value = 0;            // integer fields
    std::vector<uint8_t> bytes;   // byte fields, written from the field's offset on
};

struct EmMessageValues {
    std::string name;
    int sim = 0;                       // 0 to 3
    std::vector<EmFieldValue> fields;
    bool hasPeer = false;
    std::vector<uint8_t> peer;         // the peer buffer (the raw message)
    size_t minLength = 0;              // the frame is at least this long
};

class EmFrameBuilder {
public:
    // Every position comes from what the decoder loaded.
    explicit EmFrameBuilder(const libmdmonitor::FrameDecoder& decoder);

    // False with a reason when the message or a field is unknown, a value does not fit its field, or the
    // frame would not read back as written.
    bool Build(const EmMessageValues& msg, std::vector<uint8_t>& frame, std::string& error);

private:
    bool SimValue(int sim, uint64_t& raw, std::string& error);

    const libmdmonitor::FrameDecoder& m_decoder;
    LayoutPositions m_positions;
    int64_t m_simValue[4] = {-1, -1, -1, -1};
};
