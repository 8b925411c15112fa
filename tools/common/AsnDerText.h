// Renders an MDMI value straight from its DER encoding, without decoding it: the same text as decoding
// the encoding and walking the value (AppendAsnValue), at the cost of one pass over the bytes. What it
// learns of a type (its members, their tags, names and named numbers) it keeps for the next value.
// An encoding it does not take — anything DER does not allow, a kind the walk prints through asn1c, bytes
// that would not decode — is left to the caller, who decodes it and walks the value as before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "constr_TYPE.h"
#include "tools/common/AsnValueText.h"

class AsnDerText {
public:
    AsnDerText();
    ~AsnDerText();
    AsnDerText(const AsnDerText&) = delete;
    AsnDerText& operator=(const AsnDerText&) = delete;

    // Appends the value the whole encoding holds as type; false, with out as it was, when the encoding is
    // not one it takes.
    bool Append(asn_TYPE_descriptor_t* type, const uint8_t* der, size_t length, AsnTextStyle style, std::string& out);

    struct TypePlan;

private:
    struct Plans;
    std::unique_ptr<Plans> m_plans;
};
