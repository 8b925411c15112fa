// The codes of a Wi-Fi scan report as the MDMI values carry them. An unexpected code is logged (tag
// "wifiScanEvent") and mapped to a default.
#pragma once

#include "translators/common/TranslatorLog.h"

namespace mdmi::wifi {

constexpr char kScanTag[] = "wifiScanEvent";

// Bands 1 to 5 as they are; otherwise 1.
inline long mapChannelFrequency(int code) {
    if (code >= 1 && code <= 5) return code;
    TAG_LOG(kScanTag, ANDROID_LOG_ERROR, "Unexpected Channel frequency = %d", code);
    return 1;
}

// Security kinds 0 to 8 as they are; otherwise 1.
inline long mapWifiSecurityInfo(int code) {
    if (code >= 0 && code <= 8) return code;
    TAG_LOG(kScanTag, ANDROID_LOG_ERROR, "Unexpected security = %d", code);
    return 1;
}

// -1 and 1 give 1, 0 gives 0; otherwise 1.
inline long mapChannelWidth(int code) {
    if (code == 0) return 0;
    if (code != -1 && code != 1) TAG_LOG(kScanTag, ANDROID_LOG_ERROR, "Unexpected Channel width = %d", code);
    return 1;
}

// -1, 0, 1 and 3 as they are; otherwise (2 too) 0.
inline long mapSecChannelOffset(int code) {
    if (code == -1 || code == 0 || code == 1 || code == 3) return code;
    TAG_LOG(kScanTag, ANDROID_LOG_ERROR, "Unexpected Channel offset = %d", code);
    return 0;
}

}  // namespace mdmi::wifi
