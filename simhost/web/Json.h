// A JSON object written field by field, for the page's answers.
#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace simhost {

class JsonObject {
public:
    JsonObject& Field(std::string_view name, std::string_view text) {
        Name(name);
        AppendQuoted(text_, text);
        return *this;
    }
    JsonObject& Field(std::string_view name, const char* text) { return Field(name, std::string_view(text)); }
    JsonObject& Field(std::string_view name, bool value) { return Raw(name, value ? "true" : "false"); }
    // JSON has no infinity or NaN: a value beyond the numbers is null.
    JsonObject& Field(std::string_view name, double value) {
        Name(name);
        AppendNumber(text_, value);
        return *this;
    }
    // Field `name`: an array of numbers.
    template <size_t N>
    JsonObject& Numbers(std::string_view name, const std::array<double, N>& values) {
        Name(name);
        for (size_t i = 0; i < N; ++i) {
            text_ += i == 0 ? '[' : ',';
            AppendNumber(text_, values[i]);
        }
        text_ += N == 0 ? "[]" : "]";
        return *this;
    }
    // `json` is written as it is: an object, an array or null.
    JsonObject& Raw(std::string_view name, std::string_view json) {
        Name(name);
        text_ += json;
        return *this;
    }
    // Field `name`: an object of text fields, from (name, value) pairs.
    template <class Pairs>
    JsonObject& Object(std::string_view name, const Pairs& fields) {
        Name(name);
        char separator = '{';
        for (const auto& [field, value] : fields) {
            text_ += separator;
            separator = ',';
            AppendQuoted(text_, field);
            text_ += ':';
            AppendQuoted(text_, value);
        }
        text_ += separator == '{' ? "{}" : "}";
        return *this;
    }
    // Field `name` whose JSON `write(text)` appends to the text: a large value is not copied.
    template <class Write>
    JsonObject& Written(std::string_view name, const Write& write) {
        Name(name);
        write(text_);
        return *this;
    }
    void Reserve(size_t bytes) { text_.reserve(bytes); }
    std::string Text() const { return text_.empty() ? "{}" : text_ + "}"; }
    // The same, leaving this object empty: a large answer is not copied.
    std::string Take() {
        std::string text = text_.empty() ? "{}" : std::move(text_) + "}";
        text_.clear();
        return text;
    }

    // A number as "%.9g" writes it; JSON has no infinity or NaN: a value beyond the numbers is null.
    static void AppendNumber(std::string& out, double value) {
        if (!std::isfinite(value)) {
            out += "null";
            return;
        }
        char buffer[32];
        // A whole number (an id, a count) without printf, which is slow in WebAssembly.
        if (std::fabs(value) < 1e9 && std::nearbyint(value) == value && !(value == 0 && std::signbit(value))) {
            const auto [end, failure] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<int64_t>(value));
            out.append(buffer, end);
            return;
        }
        const int length = std::snprintf(buffer, sizeof buffer, "%.9g", value);
        out.append(buffer, static_cast<size_t>(std::clamp(length, 0, static_cast<int>(sizeof buffer) - 1)));
    }

    // A JSON string: quotes, backslashes and control characters escaped; other bytes (UTF-8) as they are.
    static std::string Quote(std::string_view text) {
        std::string out;
        AppendQuoted(out, text);
        return out;
    }
    // The same, appended to `out`; runs that need no escape are copied whole.
    static void AppendQuoted(std::string& out, std::string_view text) {
        out += '"';
        size_t run = 0;
        for (size_t at = 0; at < text.size(); ++at) {
            const char c = text[at];
            if (c != '"' && c != '\\' && static_cast<unsigned char>(c) >= 0x20) continue;
            out.append(text.substr(run, at - run));
            run = at + 1;
            switch (c) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                default: {
                    char buffer[8];
                    std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
                    out += buffer;
                }
            }
        }
        out.append(text.substr(run));
        out += '"';
    }

private:
    // Names are the program's own words, which need no escape.
    void Name(std::string_view name) {
        text_ += text_.empty() ? '{' : ',';
        text_ += '"';
        text_ += name;
        text_ += "\":";
    }

    std::string text_;
};

// A JSON array of already written values.
class JsonArray {
public:
    JsonArray& Add(std::string_view json) {
        text_ += text_.empty() ? "[" : ",";
        text_ += json;
        return *this;
    }
    std::string Text() const { return text_.empty() ? "[]" : text_ + "]"; }

private:
    std::string text_;
};

}  // namespace simhost
