// Valid inputs of the location, SUPL and LPP translators for the robustness test.
#include "EmMessage.h"
#include "catalogue/Catalogue.h"
#include "support/TranslatorCases.h"

using mdmi_test::ApInput;
using mdmi_test::Bytes;
using mdmi_test::EmInput;

namespace {

// Its size is also the length field of the suplMessage row, so the bytes and the announced length
// stay equal when the message changes.
const std::vector<uint8_t> kSuplEnd = {0x00, 0x1a, 0x02, 0x00, 0x00, 0xc4, 0x8d, 0x0c, 0x4c, 0x00, 0x40, 0xc9, 0x51,
                                       0xda, 0x63, 0xc0, 0x28, 0x2c, 0x30, 0x34, 0x60, 0x00, 0x01, 0x03, 0xa9, 0x0c};
const std::vector<uint8_t> kLppRequestCapabilities = {0xd0, 0x22, 0x03, 0x00, 0x39, 0x80};

MapEmMessage LppCounts() {
    MapEmMessage em("MSG_ID_EM_LPP_MSG_STATUS_STATISTICS_IND");
    em.setInt("numRequest", 3).setInt("numRequestLocationInfoAndAck", 1).setInt("numRequestLocationInfo", 2);
    em.setInt("numProvide", 3).setInt("numProvideLocationInfoAndAck", 1).setInt("numProvideLocationInfo", 2);
    return em;
}

MapEmMessage LppInOnePiece() {
    MapEmMessage em("MSG_ID_EM_LPP_MSG_INFO_IND");
    // The total and the piece length are both 6, the size of kLppRequestCapabilities. A total such
    // as 5000 would make this a segment, which gives no value alone.
    em.setInt("lppType", 1).setInt("totalMessageLength", 6).setInt("rawMessagePDULength", 6);
    em.setBuf("rawMessagePDU[0]", kLppRequestCapabilities);
    return em;
}

}  // namespace

// Besides the version, the fix row writes only a latitude and the statistics row only its ninth
// count, at 36 = 4 + 8 * 4.
MDMI_ROBUSTNESS_ROWS(location) {
    return {
        {kpi::locationFixResult, ApInput(15, Bytes(32).at(0, 1, 4).at(16, 0x40486da5119ce076, 8)), true},
        {kpi::suplStatistics, ApInput(13, Bytes(40).at(0, 1, 4).at(36, 9, 4)), true},
        {kpi::suplMessage, ApInput(14, Bytes().u32(1).u32(6).u32(kSuplEnd.size()).raw(kSuplEnd)), true},
        {kpi::lppStatistics, EmInput(LppCounts())},
        {kpi::lppMessage, EmInput(LppInOnePiece())},
    };
}
