// The session's one number reader: its verdicts and values, the same on every
// build because no library conversion takes part.
#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

#include "simhost/session/Decimal.h"

namespace simhost_test {
namespace {

using simhost::DecimalVerdict;
using simhost::ReadDecimalFloat;

const char* VerdictName(DecimalVerdict verdict) {
    switch (verdict) {
        case DecimalVerdict::kRead: return "read";
        case DecimalVerdict::kNotDecimal: return "not decimal";
        case DecimalVerdict::kTooLarge: return "too large";
        case DecimalVerdict::kTooSmall: return "too small";
    }
    return "?";
}

// The exact halfway point between 0 and the smallest float, 2^-150.
const std::string kHalfSmallest =
    "7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319094181060791015625e-46";

TEST(DecimalReader, VerdictsAndValues) {
    const struct {
        std::string text;
        DecimalVerdict verdict;
        float value;  // for kRead, compared bit for bit
    } cases[] = {
        // Range: past the largest float, nearer 0 than the smallest, and either side of both.
        {"1e-50", DecimalVerdict::kTooSmall, 0},
        {"1e-46", DecimalVerdict::kTooSmall, 0},
        {"-1e-46", DecimalVerdict::kTooSmall, 0},
        {"1e-45", DecimalVerdict::kRead, 0x1p-149f},
        {kHalfSmallest, DecimalVerdict::kTooSmall, 0},  // a tie goes to the even 0
        // The tie with a last digit past those the reader keeps: just above it.
        {kHalfSmallest.substr(0, kHalfSmallest.size() - 4) + std::string(30, '0') + "1e-46", DecimalVerdict::kRead,
         0x1p-149f},
        {"1.1754942e-38", DecimalVerdict::kRead, 0x1.fffffcp-127f},  // the largest below normal
        {"1.17549435e-38", DecimalVerdict::kRead, FLT_MIN},
        {"3.4028235e38", DecimalVerdict::kRead, FLT_MAX},
        {"3.40282356e38", DecimalVerdict::kRead, FLT_MAX},  // below the halfway point to 2^128
        {"3.4028236e38", DecimalVerdict::kTooLarge, 0},
        {"-3.4028236e38", DecimalVerdict::kTooLarge, 0},
        {"1e39", DecimalVerdict::kTooLarge, 0},
        {"1e+21", DecimalVerdict::kRead, 1e21f},
        {"1e999999999999999999999", DecimalVerdict::kTooLarge, 0},
        {"1e-999999999999999999999", DecimalVerdict::kTooSmall, 0},
        {"0e999999999999999999999", DecimalVerdict::kRead, 0.0f},
        // Forms: one sign at most, a digit on either side of the point, no words.
        {"+-5", DecimalVerdict::kNotDecimal, 0},
        {"-+5", DecimalVerdict::kNotDecimal, 0},
        {"--5", DecimalVerdict::kNotDecimal, 0},
        {"+5", DecimalVerdict::kRead, 5.0f},
        {".5", DecimalVerdict::kRead, 0.5f},
        {"-.5", DecimalVerdict::kRead, -0.5f},
        {"5.", DecimalVerdict::kRead, 5.0f},
        {".", DecimalVerdict::kNotDecimal, 0},
        {"-", DecimalVerdict::kNotDecimal, 0},
        {"", DecimalVerdict::kNotDecimal, 0},
        {"e5", DecimalVerdict::kNotDecimal, 0},
        {"1e", DecimalVerdict::kNotDecimal, 0},
        {"1e+", DecimalVerdict::kNotDecimal, 0},
        {"1.5.2", DecimalVerdict::kNotDecimal, 0},
        {"1,5", DecimalVerdict::kNotDecimal, 0},
        {" 5", DecimalVerdict::kNotDecimal, 0},
        {"5 ", DecimalVerdict::kNotDecimal, 0},
        {"nan", DecimalVerdict::kNotDecimal, 0},
        {"NaN", DecimalVerdict::kNotDecimal, 0},
        {"inf", DecimalVerdict::kNotDecimal, 0},
        {"-infinity", DecimalVerdict::kNotDecimal, 0},
        {"0x10", DecimalVerdict::kNotDecimal, 0},
        {"0x1p3", DecimalVerdict::kNotDecimal, 0},
        {"1f", DecimalVerdict::kNotDecimal, 0},
        {"\xd9\xa3", DecimalVerdict::kNotDecimal, 0},  // an Arabic-Indic digit
        // Values: rounding to nearest, ties to even, and long texts.
        {"-0", DecimalVerdict::kRead, -0.0f},
        {"0.1", DecimalVerdict::kRead, 0x1.99999ap-4f},
        {"16777217", DecimalVerdict::kRead, 16777216.0f},
        {"16777219", DecimalVerdict::kRead, 16777220.0f},
        {"16777217.000000000000000000000000000000001", DecimalVerdict::kRead, 16777218.0f},
        {"123456789012345678901234567890", DecimalVerdict::kRead, 0x1.8ee91p+96f},
        {"0.000000000000000000000000000000000000000000001401298464324817", DecimalVerdict::kRead, 0x1p-149f},
        {"1" + std::string(200, '0') + "e-200", DecimalVerdict::kRead, 1.0f},
        {"0." + std::string(200, '0') + "25e201", DecimalVerdict::kRead, 2.5f},
        {"329.6", DecimalVerdict::kRead, 329.6f},
        {"-12.375", DecimalVerdict::kRead, -12.375f},
        {"1E3", DecimalVerdict::kRead, 1000.0f},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        float value = 12345.0f;
        const DecimalVerdict verdict = ReadDecimalFloat(cases[i].text, &value);
        EXPECT_EQ(verdict, cases[i].verdict)
            << "case " << i << " \"" << cases[i].text << "\": " << VerdictName(verdict) << ", not " << VerdictName(cases[i].verdict);
        if (verdict == DecimalVerdict::kRead && cases[i].verdict == DecimalVerdict::kRead) {
            EXPECT_EQ(std::bit_cast<uint32_t>(value), std::bit_cast<uint32_t>(cases[i].value))
                << "case " << i << " \"" << cases[i].text << "\": " << value << ", not " << cases[i].value;
        }
        if (verdict != DecimalVerdict::kRead) {
            EXPECT_EQ(value, 12345.0f) << "case " << i << ": the value was changed";
        }
    }
}

// Random decimal texts against this machine's strtof, which rounds correctly
// (glibc): the same float, or the same side of the range.
TEST(DecimalReader, AgreesWithACorrectlyRoundingLibrary) {
    std::mt19937 random(20240611);
    for (int i = 0; i < 200000; ++i) {
        std::string text = random() % 2 == 0 ? "-" : "";
        const int digits = 1 + static_cast<int>(random() % 40);
        const int point = static_cast<int>(random() % static_cast<unsigned>(digits + 1));
        for (int d = 0; d < digits; ++d) {
            if (d == point) text += '.';
            // Runs of 0 and 9 reach the halfway points between floats more often than random digits do.
            const unsigned kind = random() % 4;
            text += kind == 0 ? '0' : kind == 1 ? '9' : static_cast<char>('0' + random() % 10);
        }
        text += "e" + std::to_string(static_cast<int>(random() % 100) - 60);
        errno = 0;
        const float expected = std::strtof(text.c_str(), nullptr);
        float value = 0;
        const DecimalVerdict verdict = ReadDecimalFloat(text, &value);
        const bool zeroText = text.find_first_of("123456789") > text.find('e');
        if (std::isinf(expected)) {
            ASSERT_EQ(verdict, DecimalVerdict::kTooLarge) << "case " << i << " \"" << text << "\"";
        } else if (expected == 0 && !zeroText) {
            ASSERT_EQ(verdict, DecimalVerdict::kTooSmall) << "case " << i << " \"" << text << "\"";
        } else {
            ASSERT_EQ(verdict, DecimalVerdict::kRead) << "case " << i << " \"" << text << "\"";
            ASSERT_EQ(std::bit_cast<uint32_t>(value), std::bit_cast<uint32_t>(expected))
                << "case " << i << " \"" << text << "\": " << value << ", not " << expected;
        }
    }
}

// Short decimals, as sessions mostly write them, are read in 64 bits when
// their digits and power of ten fit and as long ones otherwise: both sides of
// that edge (19 digits, 10^±19, a product past 2^64) against strtof, ties included.
TEST(DecimalReader, ShortDecimalsAgreeWithACorrectlyRoundingLibrary) {
    std::mt19937 random(20261213);
    for (int i = 0; i < 300000; ++i) {
        const int digits = 1 + static_cast<int>(random() % 21);
        std::string text;
        for (int d = 0; d < digits; ++d) {
            // Runs of 0, 5 and 9 land on or beside the halfway points between floats.
            const unsigned kind = random() % 5;
            text += kind == 0 ? '0' : kind == 1 ? '9' : kind == 2 ? '5' : static_cast<char>('0' + random() % 10);
        }
        const int point = static_cast<int>(random() % static_cast<unsigned>(digits + 1));
        text.insert(static_cast<size_t>(point), ".");
        if (random() % 2 == 0) text += "e" + std::to_string(static_cast<int>(random() % 36) - 20);  // within a float's range
        if (random() % 2 == 0) text.insert(0, "-");
        const float expected = std::strtof(text.c_str(), nullptr);
        float value = 0;
        ASSERT_EQ(ReadDecimalFloat(text, &value), DecimalVerdict::kRead) << "case " << i << " \"" << text << "\"";
        ASSERT_EQ(std::bit_cast<uint32_t>(value), std::bit_cast<uint32_t>(expected))
            << "case " << i << " \"" << text << "\": " << value << ", not " << expected;
    }
}

// Every float, written as simhost writes it (%.9g), reads back as itself.
TEST(DecimalReader, ReadsBackWhatSimhostWrites) {
    std::mt19937 random(7);
    for (int i = 0; i < 200000; ++i) {
        const uint32_t bits = static_cast<uint32_t>(random());
        const float written = std::bit_cast<float>(bits);
        if (!std::isfinite(written)) continue;
        char text[32];
        std::snprintf(text, sizeof text, "%.9g", static_cast<double>(written));
        float value = 0;
        ASSERT_EQ(ReadDecimalFloat(text, &value), DecimalVerdict::kRead) << "case " << i << " \"" << text << "\"";
        ASSERT_EQ(std::bit_cast<uint32_t>(value), bits) << "case " << i << " \"" << text << "\"";
    }
}

}  // namespace
}  // namespace simhost_test
