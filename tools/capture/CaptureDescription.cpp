/*
 * Turns a line-based text description into a DHL capture in two passes. Load runs a Parser that
 * checks the lines and builds a tree of CaptureCommand nodes, and Write walks that tree through
 * Run, handing the bytes to a DhlWriter. EM messages and raw frames are complete once read,
 * whereas time frames and the stamps of ICD frames depend on the running clock and frame number,
 * so they are filled in while writing. Load has to succeed before Write can give the described
 * capture.
 */
#include "tools/capture/CaptureDescription.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>

#include "IcdFrame.h"
#include "libmdmonitor/core/MonitorLog.h"
#include "libmdmonitor/decoder/FrameDecoder.h"
#include "libmdmonitor/decoder/FrameInfo.h"
#include "tools/common/InputFile.h"
#include "tools/common/TimeText.h"
#include "tools/layout/EmFrameBuilder.h"
#include "tools/layout/LayoutLoad.h"

// One parsed line; a Repeat owns the commands of its block, so the tree is freed from the top.
// kind has no default, so each branch of Parser::Line that yields a kept command must set it.
struct CaptureCommand {
    enum Kind { Time, Icd, Frame, Garbage, Repeat } kind;
    int line = 0;
    bool relative = false;           // Time: advance instead of set
    uint64_t micros = 0;             // Time
    uint8_t frameType = 0;           // Frame (an EM message is a prebuilt primitive frame)
    std::vector<uint8_t> bytes;      // Icd: the frame, stamped when written; Frame, Garbage
    uint64_t count = 0;              // Repeat
    uint64_t writes = 0;             // frames and garbage runs written, repeats included
    std::vector<std::unique_ptr<CaptureCommand>> block;
};

namespace {

// Stops at UINT64_MAX instead of wrapping, so a huge total still compares as larger than
// kMaxWrites.
uint64_t SaturatingAdd(uint64_t a, uint64_t b) { return b > UINT64_MAX - a ? UINT64_MAX : a + b; }
// Tests by division, which cannot overflow, after ruling out a zero divisor. A repeat count may be
// as large as a long long holds, and a wrapped product could look small enough to pass the limit.
uint64_t SaturatingMul(uint64_t a, uint64_t b) { return a != 0 && b > UINT64_MAX / a ? UINT64_MAX : a * b; }

// Keeps the trailing slash so a file name can be appended directly: "a/b/x.txt" gives "a/b/",
// while "x.txt" gives "" and leaves the name relative to the working directory.
std::string Folder(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string Rest(std::istringstream& in) {
    std::string rest;
    std::getline(in, rest);
    return rest;
}

// Reads the lines of one block up to its 'end' (or the end of the file for the outermost one).
class Parser {
public:
    Parser(const std::string& path, const std::string& layoutOverride) : m_path(path), m_layoutOverride(layoutOverride) {}

    // Commands go straight into out as they are read, so after a failure out still holds the ones
    // before the bad line; m_writes is set only on success.
    bool Parse(std::vector<std::unique_ptr<CaptureCommand>>& out, std::string& error) {
        std::ifstream file(m_path);
        if (!file) {
            error = m_path + ": cannot open the capture description";
            return false;
        }
        // An override is loaded before the first line, so em lines can use it even when the
        // description has no layout line.
        if (!m_layoutOverride.empty() && !UseLayout(m_layoutOverride, error)) return false;
        bool ended = false;
        uint64_t writes = 0;
        if (!Block(file, out, ended, writes, error)) return false;
        // The outermost block should run to the end of the file; returning on an 'end' means that
        // no repeat was open.
        if (ended) return Fail("'end' without 'repeat'", error);
        m_writes = writes;
        return true;
    }

    uint64_t writes() const { return m_writes; }

    const std::string& layout() const { return m_layoutPath; }

private:
    // Returns false so that callers can return it directly. The whole text is built before error
    // is assigned, so why may refer to error itself, as it does for a layout that fails to load.
    bool Fail(const std::string& why, std::string& error) {
        error = m_path + ":" + std::to_string(m_line) + ": " + why;
        return false;
    }

    bool UseLayout(const std::string& path, std::string& error) {
        if (!LayoutReadable(path, error)) return false;
        LayoutLoad load;
        if (!LoadLayout(path.c_str(), path, libmdmonitor::monitorDebugLevel, load)) {
            error = load.error;
            return false;
        }
        // Set only after the layout has loaded, so a non-null m_builder tells Line and Em that a
        // layout is in place.
        m_builder = std::make_unique<EmFrameBuilder>(*load.decoder);
        m_layoutPath = path;
        return true;
    }

    // writes: what the block writes, counted as it is read, so that a description too large is refused
    // before anything is written.
    bool Block(std::istream& file, std::vector<std::unique_ptr<CaptureCommand>>& out, bool& ended, uint64_t& writes,
               std::string& error) {
        std::string text;
        // Block and Line call each other on the same stream: a nested repeat consumes its lines
        // and its 'end' before this loop goes on.
        while (std::getline(file, text)) {
            ++m_line;
            // getline leaves the carriage return of a CRLF ending; with it, a blank line would not
            // count as blank and would fail as an unknown kind.
            if (!text.empty() && text.back() == '\r') text.pop_back();
            const size_t first = text.find_first_not_of(" \t");
            if (first == std::string::npos || text[first] == '#') continue;
            std::istringstream in(text);
            std::string kind;
            in >> kind;
            if (kind == "end") {
                ended = true;
                return true;
            }
            auto command = std::make_unique<CaptureCommand>();
            command->line = m_line;
            if (!Line(kind, in, file, *command, error)) return false;
            // A layout takes effect while it is read and leaves no command, so em lines must come
            // after it.
            if (kind == "layout") continue;
            writes = SaturatingAdd(writes, command->writes);
            // Checked in nested blocks too, so an oversized block is refused even under 'repeat
            // 0'. m_line goes back to the command's own line because after a repeat it stands at
            // the matching 'end'.
            if (writes > CaptureDescription::kMaxWrites) {
                m_line = command->line;
                return Fail("the description writes more than " + std::to_string(CaptureDescription::kMaxWrites) +
                                " frames",
                            error);
            }
            out.push_back(std::move(command));
        }
        return true;
    }

    bool Line(const std::string& kind, std::istringstream& in, std::istream& file, CaptureCommand& c, std::string& error) {
        if (kind == "layout") {
            std::string path;
            in >> path;
            if (path.empty()) return Fail("expected: layout FILE", error);
            // With an override the line must still name a file, but that file is not opened and
            // further layout lines are accepted.
            if (!m_layoutOverride.empty()) return true;
            if (m_builder) return Fail("a second layout line", error);
            if (path[0] != '/') path = Folder(m_path) + path;
            if (!UseLayout(path, error)) return Fail(error, error);
            return true;
        }
        if (kind == "time") {
            std::string t;
            in >> t;
            c.kind = CaptureCommand::Time;
            c.writes = 1;
            // "+10ms" loses its sign and is kept as 10000 microseconds to add; without the sign
            // the value replaces the clock.
            c.relative = !t.empty() && t[0] == '+';
            if (!ParseTimeText(c.relative ? t.substr(1) : t, c.micros))
                return Fail("expected: time TIME or time +TIME (e.g. 1500, 1.5s, +10ms)", error);
            return true;
        }
        if (kind == "icd-record" || kind == "icd-event" || kind == "icd-event-v1") {
            const bool v1 = kind == "icd-event-v1";
            std::string why;
            HostInput input;
            // A version 1 event is parsed under the 'icd-event' keyword; its header version is
            // chosen in the MakeIcdFrame call below.
            if (!ParseHostInputLine((v1 ? "icd-event" : kind) + " " + Rest(in), input, why)) return Fail(why, error);
            IcdFrameView view;
            ParseIcdFrame(input.bytes.data(), input.bytes.size(), view);
            // Only the ID, version, body and record flag of the parsed frame are used; the frame
            // is built anew with the header this kind needs, and Run puts in the number and time.
            std::vector<uint8_t> body(view.body, view.body + view.bodyLength);
            if (kIcdFrameHeaderSize + body.size() > DhlWriter::kMaxPayload)
                return Fail("the ICD body does not fit one frame", error);
            c.kind = CaptureCommand::Icd;
            c.writes = 1;
            c.bytes = MakeIcdFrame(view.isRecord, view.isRecord ? 0 : (v1 ? 1 : 2), view.version, view.id, 0, 0, body);
            return true;
        }
        if (kind == "em") return Em(in, c, error);
        if (kind == "frame") {
            std::string typeText;
            long long type = -1;
            in >> typeText;
            if (!ParseInputNumber(typeText, type) || type < 0 || type > 255) return Fail("expected: frame TYPE [HEX]", error);
            c.kind = CaptureCommand::Frame;
            c.writes = 1;
            c.frameType = static_cast<uint8_t>(type);
            if (!AppendInputHex(Rest(in), c.bytes)) return Fail("malformed hex bytes", error);
            if (c.bytes.empty() || c.bytes.size() > DhlWriter::kMaxPayload) return Fail("a frame carries 1 to 65535 bytes", error);
            return true;
        }
        if (kind == "garbage") {
            c.kind = CaptureCommand::Garbage;
            c.writes = 1;
            if (!AppendInputHex(Rest(in), c.bytes) || c.bytes.empty()) return Fail("expected: garbage HEX", error);
            static const uint8_t kSync[4] = {0xAC, 0xDB, 0xCF, 0xE5};
            // A reader looking for the next frame would take a sync word in here for the start of
            // one, instead of skipping the whole run.
            if (std::search(c.bytes.begin(), c.bytes.end(), kSync, kSync + 4) != c.bytes.end())
                return Fail("garbage must not hold the sync word ac db cf e5", error);
            return true;
        }
        if (kind == "repeat") {
            std::string countText;
            long long count = -1;
            in >> countText;
            if (!ParseInputNumber(countText, count) || count < 0) return Fail("expected: repeat N", error);
            // m_depth counts the repeats already open, so 64 may nest and the 65th is refused.
            if (m_depth == CaptureDescription::kMaxRepeatDepth)
                return Fail("repeat blocks nest at most " + std::to_string(CaptureDescription::kMaxRepeatDepth) +
                                " deep",
                            error);
            c.kind = CaptureCommand::Repeat;
            c.count = static_cast<uint64_t>(count);
            // When 'end' is missing, Block moves m_line on to the end of the file; the message
            // should name the repeat that was left open.
            const int opened = m_line;
            bool ended = false;
            uint64_t blockWrites = 0;
            ++m_depth;
            const bool read = Block(file, c.block, ended, blockWrites, error);
            --m_depth;
            if (!read) return false;
            if (!ended) {
                m_line = opened;
                return Fail("'repeat' without 'end'", error);
            }
            // A 'repeat 10' around a time line and a 'repeat 5' of one frame counts 10 * (1 + 5) =
            // 60 writes. A zero count or an empty block gives 0, which makes Run pass over it.
            c.writes = SaturatingMul(c.count, blockWrites);
            return true;
        }
        return Fail("unknown line kind '" + kind + "'", error);
    }

    // Collects the values of one message and has m_builder lay them out into a finished frame.
    bool Em(std::istringstream& in, CaptureCommand& c, std::string& error) {
        EmMessageValues msg;
        std::string simText;
        long long sim = -1;
        in >> msg.name >> simText;
        if (msg.name.empty() || !ParseInputNumber(simText, sim) || sim < 0 || sim > 3)
            return Fail("expected: em NAME SIM [FIELD=VALUE...] (SIM 0 to 3)", error);
        msg.sim = static_cast<int>(sim);
        if (!m_builder) return Fail("an em line needs a layout (a layout line or --layout)", error);
        std::string item;
        while (in >> item) {
            // Splits at the first '=' only, so the value may contain more of them; an item
            // starting with '=' has no field name and is refused.
            const size_t eq = item.find('=');
            if (eq == std::string::npos || eq == 0) return Fail("expected FIELD=VALUE, got " + item, error);
            const std::string key = item.substr(0, eq), value = item.substr(eq + 1);
            // peer and length are recognised before the fields, so a layout field with exactly one
            // of these names cannot be set from here.
            if (key == "peer") {
                msg.hasPeer = true;
                if (!AppendInputHex(value, msg.peer)) return Fail("malformed peer hex", error);
            } else if (key == "length") {
                long long n = -1;
                if (!ParseInputNumber(value, n) || n < 0 || n > 0xFFFF) return Fail("length= takes 0 to 65535", error);
                msg.minLength = static_cast<size_t>(n);
            } else if (value.compare(0, 6, "bytes:") == 0) {
                // "data=bytes:0a0b" gives the path "data" and the hex "0a0b" after the
                // six-character prefix. Items end at blanks, so the hex cannot contain blanks
                // here.
                EmFieldValue f;
                f.path = key;
                f.isBytes = true;
                if (!AppendInputHex(value.substr(6), f.bytes)) return Fail("malformed bytes for " + key, error);
                msg.fields.push_back(std::move(f));
            } else {
                EmFieldValue f;
                f.path = key;
                long long v = 0;
                if (!ParseInputNumber(value, v)) return Fail("expected an integer for " + key, error);
                f.value = v;
                msg.fields.push_back(std::move(f));
            }
        }
        std::string why;
        c.kind = CaptureCommand::Frame;
        c.writes = 1;
        c.frameType = libmdmonitor::DHL_PRIMITIVE;
        // Building during the read ties the builder's complaint to this line, and every repetition
        // then writes the same bytes.
        if (!m_builder->Build(msg, c.bytes, why)) return Fail(why, error);
        return true;
    }

    std::string m_path;
    std::string m_layoutOverride;
    std::string m_layoutPath;
    std::unique_ptr<EmFrameBuilder> m_builder;
    int m_line = 0;
    size_t m_depth = 0;
    uint64_t m_writes = 0;
};

}  // namespace

CaptureDescription::CaptureDescription() = default;
CaptureDescription::~CaptureDescription() = default;

// After a failure m_commands may hold part of the description while m_writes is 0, so check the
// result before calling Write.
bool CaptureDescription::Load(const std::string& path, const std::string& layoutOverride) {
    m_commands.clear();
    m_error.clear();
    Parser parser(path, layoutOverride);
    const bool ok = parser.Parse(m_commands, m_error);
    m_layout = parser.layout();
    m_writes = ok ? parser.writes() : 0;
    return ok;
}

// Restarts the clock and the numbering, so a second Write stamps its frames like the first.
bool CaptureDescription::Write(DhlWriter& out) {
    m_clockMicros = 0;
    m_frameNumber = 0;
    return Run(m_commands, out);
}

bool CaptureDescription::Run(const std::vector<std::unique_ptr<CaptureCommand>>& commands, DhlWriter& out) {
    for (const auto& c : commands) {
        bool ok = true;
        switch (c->kind) {
            case CaptureCommand::Time: {
                m_clockMicros = c->relative ? m_clockMicros + c->micros : c->micros;
                // The modem's 32-bit time counter, in milliseconds.
                const uint32_t ms = static_cast<uint32_t>(m_clockMicros / 1000);
                // The counter is stored low byte first after two zero bytes: at 1.5 s, ms is 1500
                // (0x05DC) and the frame is 00 00 DC 05 00 00.
                const uint8_t frame[6] = {0, 0, static_cast<uint8_t>(ms), static_cast<uint8_t>(ms >> 8),
                                          static_cast<uint8_t>(ms >> 16), static_cast<uint8_t>(ms >> 24)};
                ok = out.WriteFrame(libmdmonitor::DHL_TIME_INFO, frame, sizeof frame);
                break;
            }
            case CaptureCommand::Icd: {
                // The stamp is written into the stored command itself, which the const vector of
                // unique_ptr permits. Each pass overwrites the same bytes, so nothing builds up
                // over repeats.
                std::vector<uint8_t>& frame = c->bytes;
                const bool v1Event = (frame[0] & 0x0F) == kIcdPayloadEvent && (frame[0] >> 4) == 1;
                // The low half of the first byte is the payload type and the high half the header
                // version; a version 1 event keeps its frame number at offset 6, the others at 4.
                const size_t numberAt = v1Event ? 6 : 4;
                frame[numberAt] = static_cast<uint8_t>(m_frameNumber);
                frame[numberAt + 1] = static_cast<uint8_t>(m_frameNumber >> 8);
                // Eight bytes of microseconds, low byte first, at offsets 8 to 15. The 16-bit
                // frame number above goes from 65535 back to 0.
                for (int i = 0; i < 8; ++i) frame[8 + i] = static_cast<uint8_t>(m_clockMicros >> (8 * i));
                ++m_frameNumber;
                ok = out.WriteFrame(libmdmonitor::DHL_ICD_TUNNELING, frame.data(), frame.size());
                break;
            }
            case CaptureCommand::Frame:
                ok = out.WriteFrame(c->frameType, c->bytes.data(), c->bytes.size());
                break;
            case CaptureCommand::Garbage:
                ok = out.WriteGarbage(c->bytes.data(), c->bytes.size());
                break;
            case CaptureCommand::Repeat:
                // A block that writes nothing is not run at all, however often it repeats.
                if (c->writes == 0) break;
                // Clock and frame number carry on from pass to pass: 'time +10ms' under 'repeat
                // 3', starting at 0, writes 10, 20 and 30 ms, while a plain 'time 10' writes 10
                // each time.
                for (uint64_t i = 0; ok && i < c->count; ++i) ok = Run(c->block, out);
                break;
        }
        if (!ok) {
            m_error = out.error();
            return false;
        }
    }
    return true;
}
