/*
 * Copies the decoder's frame-wide positions into plain structs and walks a message's fields for
 * the one that ends furthest.
 */
#include "tools/layout/LayoutPositions.h"

using libmdmonitor::FIELD_INFO;
using libmdmonitor::FrameDecoder;

namespace {

LayoutPosition Position(const FIELD_INFO& info) { return {info.valid, info.offset, info.size}; }

}  // namespace

LayoutPositions LayoutPositionsOf(const FrameDecoder& decoder) {
    LayoutPositions out;
    out.msgId = Position(decoder.GetMsgIDPosition());
    out.simIndex = Position(decoder.GetMsgSIMIdxPosition());
    out.peerSize = Position(decoder.GetMsgPeerBufSizePosition());
    out.hasPeerHeaderSize = decoder.GetMsgPeerBufHeaderSize().loaded;
    out.peerHeaderSize = decoder.GetMsgPeerBufHeaderSize().value;
    return out;
}

LayoutReach FieldsReach(const FrameDecoder& decoder, uint64_t msgID) {
    LayoutReach reach;
    const libmdmonitor::FieldMap* fields = decoder.GetEMFields(msgID);
    if (fields == nullptr) return reach;
    for (const auto& [name, info] : *fields) {
        // The end saturates at UINT64_MAX, since a wrapped sum would make a huge field look short.
        const uint64_t end = info.size > UINT64_MAX - info.offset ? UINT64_MAX : info.offset + info.size;
        // The empty name lets the first field in even when its end is 0; on a tie the earlier one
        // stays.
        if (reach.field.empty() || end > reach.end) reach = {end, name};
    }
    return reach;
}
