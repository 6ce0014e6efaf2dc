// The one reader of real numbers in a session, on every build (native,
// Windows, the page). It checks the decimal form itself and rounds the exact
// decimal value to the nearest float with whole-number arithmetic of its own,
// so no library's strtof or from_chars (which differ in the forms they take,
// in their range verdicts and, on some builds, do not read floats at all)
// decides what a session means: a session the page played replays natively.
#pragma once

#include <string_view>

namespace simhost {

enum class DecimalVerdict {
    kRead,        // *value is the float nearest the text (ties to even)
    kNotDecimal,  // not [+|-]digits[.digits][e[+|-]digits] with a digit before or after the point
    kTooLarge,    // rounds past the largest float (3.4028235e38)
    kTooSmall,    // not zero, yet nearer zero than the smallest float (1.4e-45): it would read as 0
};

// Reads `text` as a decimal float. *value is set only for kRead.
DecimalVerdict ReadDecimalFloat(std::string_view text, float* value);

}  // namespace simhost
