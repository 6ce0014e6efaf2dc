// The page's answers (simhost/web/Json.h) must be JSON a browser's strict
// parser takes, whatever number or text goes into them.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "simhost/web/Json.h"

namespace simhost_test {
namespace {

// A strict reading of one JSON value (RFC 8259's grammar, nothing more):
// true when `text` is exactly one value with optional white space around it.
class JsonGrammar {
public:
    // Skips white space, reads one value, then skips white space again. It accepts only if the
    // cursor has reached the end, so "1 2" is refused with the cursor left at the 2.
    static bool Accepts(std::string_view text) {
        JsonGrammar grammar(text);
        grammar.Space();
        if (!grammar.Value()) return false;
        grammar.Space();
        return grammar.at_ == text.size();
    }

private:
    explicit JsonGrammar(std::string_view text) : text_(text) {}

    // Returns '\0' past the end. No branch takes '\0', so text that stops early fails instead of
    // reading out of range.
    char Peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
    bool Take(char c) {
        if (at_ >= text_.size() || text_[at_] != c) return false;
        ++at_;
        return true;
    }
    void Space() {
        while (at_ < text_.size() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) ++at_;
    }
    bool Word(std::string_view word) {
        if (text_.substr(at_, word.size()) != word) return false;
        at_ += word.size();
        return true;
    }
    size_t Digits() {
        const size_t from = at_;
        while (at_ < text_.size() && Peek() >= '0' && Peek() <= '9') ++at_;
        return at_ - from;
    }

    // Dispatches on the first character. Anything else goes to Number, which refuses words such as
    // inf and nan because they start with no digit.
    bool Value() {
        switch (Peek()) {
            case '{': return Members('{', '}', true);
            case '[': return Members('[', ']', false);
            case '"': return String();
            case 't': return Word("true");
            case 'f': return Word("false");
            case 'n': return Word("null");
            default: return Number();
        }
    }
    // An object's "name": value pairs or an array's values, comma separated.
    bool Members(char open, char close, bool named) {
        Take(open);
        Space();
        // Accepts an empty object or array.
        if (Take(close)) return true;
        do {
            Space();
            if (named) {
                if (!String()) return false;
                Space();
                if (!Take(':')) return false;
                Space();
            }
            if (!Value()) return false;
            Space();
        } while (Take(','));
        return Take(close);
    }
    bool String() {
        if (!Take('"')) return false;
        while (at_ < text_.size()) {
            // The unsigned cast keeps UTF-8 bytes of 0x80 and up from looking negative and failing
            // the control-character check. 0x7f passes, as JSON allows.
            const auto c = static_cast<unsigned char>(text_[at_++]);
            if (c == '"') return true;
            if (c < 0x20) return false;
            if (c != '\\') continue;
            const char escaped = Peek();
            // Moves past the escaped character even at the end. The '\0' then fails the set lookup
            // below.
            ++at_;
            if (escaped == 'u') {
                // Requires exactly four hex digits, advancing after each one that passes.
                for (int i = 0; i < 4; ++i, ++at_) {
                    if (!std::isxdigit(static_cast<unsigned char>(Peek()))) return false;
                }
            } else if (std::string_view("\"\\/bfnrt").find(escaped) == std::string_view::npos) {
                return false;
            }
        }
        // Running out of text before the closing quote means the string is unterminated.
        return false;
    }
    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    bool Number() {
        Take('-');
        // After a leading 0 no further digits are read, so in 01 the 1 is left for the caller,
        // which refuses it.
        if (!Take('0')) {
            if (Peek() < '1' || Peek() > '9' || Digits() == 0) return false;
        }
        // A '.' needs a digit after it, so 1. is refused. .5 is already refused above, since '.'
        // is not 1-9.
        if (Take('.') && Digits() == 0) return false;
        if (Take('e') || Take('E')) {
            // An optional sign: '-' is tried only when '+' is absent.
            if (!Take('+')) Take('-');
            if (Digits() == 0) return false;
        }
        return true;
    }

    std::string_view text_;
    size_t at_ = 0;
};

TEST(WebJsonGrammar, TellsJsonFromWhatIsNot) {
    const struct {
        const char* text;
        bool json;
    } cases[] = {
        {R"({"a":[1,-0,2.5e+3,null,true,"x\u0000\n"]})", true},
        {R"({"a":inf})", false},
        {R"({"a":nan})", false},
        {R"({"a":01})", false},
        {R"({"a":1.})", false},
        {R"({"a":.5})", false},
        {"{\"a\":\"\x01\"}", false},
        {R"({"a":1,})", false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(JsonGrammar::Accepts(cases[i].text), cases[i].json) << "case " << i << ": " << cases[i].text;
    }
}

// Numbers beyond JSON's reach are null; the others come back as they went in.
TEST(WebJson, EveryNumberAndTextIsJson) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        // -0.0 is listed with its exact text because -0.0 == 0.0, so the read-back check would
        // also pass for "0".
        const char* written;  // nullptr: any number that reads back as `value`
    } cases[] = {
        {kInfinity, "null"},
        {-kInfinity, "null"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {-0.0, "-0"},
        {1e308, nullptr},
        {-1e308, nullptr},
        {std::numeric_limits<double>::denorm_min(), nullptr},
        {123456.789, nullptr},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string text = simhost::JsonObject()
                                     .Field("n", cases[i].value)
                                     .Field("text", std::string_view("a\0\x1f\"\\\x7f", 6))
                                     .Text();
        EXPECT_TRUE(JsonGrammar::Accepts(text)) << "case " << i << ": " << text;
        const std::string prefix = "{\"n\":";
        const size_t end = text.find(",\"text\":");
        ASSERT_TRUE(text.starts_with(prefix) && end != std::string::npos) << "case " << i << ": " << text;
        const std::string written = text.substr(prefix.size(), end - prefix.size());
        if (cases[i].written != nullptr) {
            EXPECT_EQ(written, cases[i].written) << "case " << i;
        } else {
            // Exact equality means the written digits reproduce the double exactly, including the
            // denormal and the extremes.
            const double back = std::strtod(written.c_str(), nullptr);
            EXPECT_EQ(back, cases[i].value) << "case " << i << ": " << written;
        }
        EXPECT_EQ(text.substr(end), R"(,"text":"a\u0000\u001f\"\\)" "\x7f\"}") << "case " << i;
    }
}

}  // namespace
}  // namespace simhost_test
