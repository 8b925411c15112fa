#include "libmdmonitor/transport/Transmitter.h"

namespace libmdmonitor {

Transmitter::~Transmitter() = default;

}  // namespace libmdmonitor
