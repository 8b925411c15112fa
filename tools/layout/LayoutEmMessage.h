// An EM message as the translators see it, read out of one primitive DHL frame through the layout decoder:
// fields by their layout path, bounded by the frame; the raw message is the peer buffer when the layout
// gives the message one, else the whole frame. The view borrows the frame and the decoder.
#pragma once

#include <cstddef>
#include <cstdint>

#include "EmMessage.h"
#include "libmdmonitor/decoder/FrameDecoder.h"

class LayoutEmMessage : public EmMessage {
public:
    // False when the frame carries no message ID or SIM field the layout can read.
    bool Bind(const libmdmonitor::FrameDecoder& decoder, const uint8_t* frame, size_t length);

    uint64_t msgId() const { return m_msgId; }

    // The layout's name of the message; "" when the layout does not know the ID.
    const char* name() const override { return m_name; }
    bool getInt(const char* path, int64_t& value) const override;
    const uint8_t* getBuf(const char* path, size_t max, size_t& length) const override;
    const uint8_t* raw(size_t& length) const override;
    int simIndex() const override { return m_sim; }

private:
    const libmdmonitor::FrameDecoder* m_decoder = nullptr;
    const uint8_t* m_frame = nullptr;
    size_t m_length = 0;
    uint64_t m_msgId = 0;
    const char* m_name = "";
    int m_sim = 0;
};
