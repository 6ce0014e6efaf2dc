#include "simhost/session/Decimal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <optional>

namespace simhost {

namespace {

// Significant digits kept; the rest only tell whether they are all zeros.
// Every float and every halfway point between two floats is m * 2^q with
// m < 2^25 and -150 <= q < 104, which takes at most 113 significant decimal
// digits, so a value cut to 120 digits (plus a final 1 where the digits cut
// were not all zeros) lies on the same side of each of them as the text's.
constexpr int kKeptDigits = 120;

// An unsigned whole number of up to kLimbs * 32 bits, least significant limb
// first, on the stack: a session reads millions of numbers. The exponent
// limits in ReadDecimalFloat keep every number below 700 bits.
class Whole {
public:
    static constexpr int kLimbs = 32;

    explicit Whole(uint32_t value = 0) {
        limbs_[0] = value;
        size_ = value != 0 ? 1 : 0;
    }

    bool Zero() const { return size_ == 0; }
    int Bits() const { return size_ == 0 ? 0 : (size_ - 1) * 32 + std::bit_width(limbs_[size_ - 1]); }

    // *this = *this * factor + add.
    void MultiplyAdd(uint32_t factor, uint32_t add) {
        uint64_t carry = add;
        for (int i = 0; i < size_; ++i) {
            const uint64_t product = uint64_t{limbs_[i]} * factor + carry;
            limbs_[i] = static_cast<uint32_t>(product);
            carry = product >> 32;
        }
        if (carry != 0) Push(static_cast<uint32_t>(carry));
    }

    void ShiftLeft(int bits) {
        if (size_ == 0 || bits == 0) return;
        const int whole = bits / 32, part = bits % 32;
        assert(size_ + whole + 1 <= kLimbs);
        if (part != 0) {
            uint32_t carry = 0;
            for (int i = 0; i < size_; ++i) {
                const uint32_t limb = limbs_[i];
                limbs_[i] = limb << part | carry;
                carry = limb >> (32 - part);
            }
            if (carry != 0) Push(carry);
        }
        if (whole != 0) {
            for (int i = size_ - 1; i >= 0; --i) limbs_[i + whole] = limbs_[i];
            for (int i = 0; i < whole; ++i) limbs_[i] = 0;
            size_ += whole;
        }
    }

    void ShiftRightOne() {
        for (int i = 0; i < size_; ++i) limbs_[i] = limbs_[i] >> 1 | (i + 1 < size_ ? limbs_[i + 1] << 31 : 0);
        if (size_ > 0 && limbs_[size_ - 1] == 0) --size_;
    }

    int Compare(const Whole& other) const {
        if (size_ != other.size_) return size_ < other.size_ ? -1 : 1;
        for (int i = size_ - 1; i >= 0; --i) {
            if (limbs_[i] != other.limbs_[i]) return limbs_[i] < other.limbs_[i] ? -1 : 1;
        }
        return 0;
    }

    // *this -= other, for other <= *this.
    void Subtract(const Whole& other) {
        int64_t borrow = 0;
        for (int i = 0; i < size_; ++i) {
            const int64_t difference = int64_t{limbs_[i]} - (i < other.size_ ? int64_t{other.limbs_[i]} : 0) - borrow;
            borrow = difference < 0 ? 1 : 0;
            limbs_[i] = static_cast<uint32_t>(difference + (borrow << 32));
        }
        while (size_ > 0 && limbs_[size_ - 1] == 0) --size_;
    }

private:
    void Push(uint32_t limb) {
        assert(size_ < kLimbs);
        limbs_[size_++] = limb;
    }

    std::array<uint32_t, kLimbs> limbs_{};
    int size_ = 0;
};

Whole PowerOfTen(int exponent) {
    Whole power(1);
    for (int i = 0; i < exponent; ++i) power.MultiplyAdd(10, 0);
    return power;
}

// floor(*remainder / divisor), known to be below 2^26; *remainder keeps what is left.
uint32_t Divide(Whole* remainder, const Whole& divisor) {
    uint32_t quotient = 0;
    Whole shifted = divisor;
    shifted.ShiftLeft(25);
    for (int bit = 25; bit >= 0; --bit, shifted.ShiftRightOne()) {
        if (remainder->Compare(shifted) >= 0) {
            remainder->Subtract(shifted);
            quotient |= uint32_t{1} << bit;
        }
    }
    return quotient;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The value as (quotient + a fraction below 1) * 2^-scale: a quotient of 25
// bits (24 for a float and one to round by), and whether the fraction is 0.
struct Scaled {
    uint32_t quotient = 0;
    bool remainderZero = true;
    int scale = 0;
};

// numerator / denominator as a Scaled, in whole numbers of any size.
Scaled DivideWhole(const Whole& numerator, const Whole& denominator) {
    Scaled result;
    result.scale = 24 - (numerator.Bits() - denominator.Bits());
    for (;;) {
        Whole remainder = numerator;
        Whole divisor = denominator;
        if (result.scale >= 0) {
            remainder.ShiftLeft(result.scale);
        } else {
            divisor.ShiftLeft(-result.scale);
        }
        result.quotient = Divide(&remainder, divisor);
        result.remainderZero = remainder.Zero();
        if (result.quotient >= uint32_t{1} << 24) return result;
        ++result.scale;  // the first guess can be one bit short
    }
}

// The same in 64 bits, for the short numbers sessions are mostly made of; none
// when a shifted operand would not fit.
std::optional<Scaled> DivideShort(uint64_t numerator, uint64_t denominator) {
    const int numeratorBits = std::bit_width(numerator), denominatorBits = std::bit_width(denominator);
    Scaled result;
    for (result.scale = 24 - (numeratorBits - denominatorBits);; ++result.scale) {
        const bool up = result.scale >= 0;
        if ((up ? numeratorBits + result.scale : denominatorBits - result.scale) > 64) return std::nullopt;
        const uint64_t dividend = up ? numerator << result.scale : numerator;
        const uint64_t divisor = up ? denominator : denominator << -result.scale;
        result.quotient = static_cast<uint32_t>(dividend / divisor);
        result.remainderZero = dividend % divisor == 0;
        if (result.quotient >= uint32_t{1} << 24) return result;
    }
}

// Digits and powers of ten up to 10^19 fit in 64 bits.
constexpr int kShortDigits = 19;

Whole WholeOf(uint64_t value) {
    Whole whole(static_cast<uint32_t>(value >> 32));
    whole.ShiftLeft(32);
    whole.MultiplyAdd(1, static_cast<uint32_t>(value));
    return whole;
}

// 10^exponent in 64 bits, for 0 <= exponent <= 19.
uint64_t ShortPowerOfTen(int exponent) {
    uint64_t power = 1;
    for (int i = 0; i < exponent; ++i) power *= 10;
    return power;
}

// digits * 10^exponent as a Scaled, in 64 bits when the numbers fit. The
// digits are in `shortDigits` up to 19 of them, in `digits` past that.
Scaled DivideDecimal(const Whole& digits, uint64_t shortDigits, int kept, int exponent) {
    if (kept <= kShortDigits && exponent >= -kShortDigits && exponent <= kShortDigits) {
        const uint64_t power = ShortPowerOfTen(exponent < 0 ? -exponent : exponent);
        const bool fits = exponent <= 0 || shortDigits <= UINT64_MAX / power;
        const auto scaled = fits ? (exponent < 0 ? DivideShort(shortDigits, power) : DivideShort(shortDigits * power, 1))
                                 : std::nullopt;
        if (scaled) return *scaled;
    }
    Whole numerator = kept <= kShortDigits ? WholeOf(shortDigits) : digits;
    for (int i = 0; i < exponent; ++i) numerator.MultiplyAdd(10, 0);
    return DivideWhole(numerator, PowerOfTen(exponent < 0 ? -exponent : 0));
}

// The text's significant digits: the text is digits * 10^exponent, of which
// `kept` significant digits are in `shortDigits` (the first 19) and then in
// `digits` (all of them).
struct Significand {
    uint64_t shortDigits = 0;
    Whole digits;
    int kept = 0;
    int64_t exponent = 0;
    bool cutNonZero = false;
    size_t written = 0;  // digits in the text, leading zeros among them

    void Take(char c, bool fraction) {
        ++written;
        if (kept == 0 && c == '0') {
            if (fraction) --exponent;  // a leading zero
        } else if (kept < kKeptDigits) {
            const auto digit = static_cast<uint32_t>(c - '0');
            if (kept < kShortDigits) {
                shortDigits = shortDigits * 10 + digit;
            } else {
                if (kept == kShortDigits) digits = WholeOf(shortDigits);
                digits.MultiplyAdd(10, digit);
            }
            ++kept;
            if (fraction) --exponent;
        } else {
            cutNonZero = cutNonZero || c != '0';
            if (!fraction) ++exponent;
        }
    }
};

// Reads the digits, the point and the digits after it from `at`.
void ReadSignificand(std::string_view text, size_t& at, Significand* read) {
    for (; at < text.size() && IsDigit(text[at]); ++at) read->Take(text[at], false);
    if (at < text.size() && text[at] == '.') {
        for (++at; at < text.size() && IsDigit(text[at]); ++at) read->Take(text[at], true);
    }
}

// Reads an exponent part ("e-12") from `at`, if there is one, into `exponent`;
// false when the "e" has no digits.
bool ReadExponent(std::string_view text, size_t& at, int64_t* exponent) {
    if (at == text.size() || (text[at] != 'e' && text[at] != 'E')) return true;
    ++at;
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    if (at == text.size() || !IsDigit(text[at])) return false;
    int64_t written = 0;
    // Past a billion the value is out of range whatever the digits (a line is far shorter).
    for (; at < text.size() && IsDigit(text[at]); ++at) {
        written = std::min<int64_t>(written * 10 + (text[at] - '0'), 1'000'000'000);
    }
    *exponent += negative ? -written : written;
    return true;
}

// The nearest float to a value of at least one significant digit (a cut
// non-zero tail is folded into `read` as a last digit 1).
DecimalVerdict RoundToFloat(Significand& read, float* magnitude) {
    if (read.cutNonZero) {
        read.digits.MultiplyAdd(10, 1);
        ++read.kept;
        --read.exponent;
    }
    // 10^(kept - 1 + exponent) <= the value < 10^(kept + exponent).
    if (read.kept - 1 + read.exponent >= 39) return DecimalVerdict::kTooLarge;  // 1e39 > FLT_MAX
    if (read.kept + read.exponent <= -46) return DecimalVerdict::kTooSmall;     // 1e-46 < FLT_TRUE_MIN / 2

    // value = numerator / denominator; then scaled by 2^scale so that the
    // quotient has 25 bits: 24 for a float and one to round by.
    const auto [quotient, remainderZero, scale] =
        DivideDecimal(read.digits, read.shortDigits, read.kept, static_cast<int>(read.exponent));
    // value = (quotient + remainder / divisor) * 2^-scale, quotient < 2^25.
    // A normal float keeps 24 of its bits; below 2^-126 the spacing is 2^-149.
    const int drop = std::max(1, scale - 149);
    uint32_t mantissa = drop >= 32 ? 0 : quotient >> drop;
    const bool half = drop <= 26 && (quotient >> (drop - 1) & 1) != 0;
    const bool below = !remainderZero || (drop <= 26 && (quotient & ((uint32_t{1} << (drop - 1)) - 1)) != 0);
    if (half && (below || (mantissa & 1) != 0)) ++mantissa;
    if (mantissa == 0) return DecimalVerdict::kTooSmall;
    // mantissa <= 2^24 and the power is within double's range: exact.
    const double exact = std::ldexp(static_cast<double>(mantissa), drop - scale);
    if (exact > FLT_MAX) return DecimalVerdict::kTooLarge;
    *magnitude = static_cast<float>(exact);
    return DecimalVerdict::kRead;
}

}  // namespace

DecimalVerdict ReadDecimalFloat(std::string_view text, float* value) {
    size_t at = 0;
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    Significand read;
    ReadSignificand(text, at, &read);
    if (read.written == 0 || !ReadExponent(text, at, &read.exponent) || at != text.size()) {
        return DecimalVerdict::kNotDecimal;
    }
    float magnitude = 0.0f;
    if (read.kept > 0) {
        const DecimalVerdict verdict = RoundToFloat(read, &magnitude);
        if (verdict != DecimalVerdict::kRead) return verdict;
    }
    *value = negative ? -magnitude : magnitude;
    return DecimalVerdict::kRead;
}

}  // namespace simhost
