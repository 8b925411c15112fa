// An input of the translator's own that it refuses without telling the base: an unsupported version or an
// unexpected value, which the translator logs itself. Inside a value function `return Refuse(r);` ends the
// translation with no value and neither SkipTranslate() nor a cleared result flag (the outcome the form
// gives a failed allocation).
#pragma once

namespace mdmi::form {

template <typename AnyReader>
bool Refuse(AnyReader& r) {
    return r.fail();
}

}  // namespace mdmi::form
