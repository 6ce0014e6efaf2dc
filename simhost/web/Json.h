// A JSON object written field by field, for the page's answers.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

namespace simhost {

class JsonObject {
public:
    JsonObject& Field(std::string_view name, std::string_view text) { return Raw(name, Quote(text)); }
    JsonObject& Field(std::string_view name, const char* text) { return Field(name, std::string_view(text)); }
    JsonObject& Field(std::string_view name, bool value) { return Raw(name, value ? "true" : "false"); }
    // JSON has no infinity or NaN: a value beyond the numbers is null.
    JsonObject& Field(std::string_view name, double value) {
        if (!std::isfinite(value)) return Raw(name, "null");
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.9g", value);
        return Raw(name, buffer);
    }
    // `json` is written as it is: an object, an array or null.
    JsonObject& Raw(std::string_view name, std::string_view json) {
        text_ += text_.empty() ? "{" : ",";
        text_ += Quote(name);
        text_ += ':';
        text_ += json;
        return *this;
    }
    std::string Text() const { return text_.empty() ? "{}" : text_ + "}"; }

    // A JSON string: quotes, backslashes and control characters escaped; other bytes (UTF-8) as they are.
    static std::string Quote(std::string_view text) {
        std::string out = "\"";
        for (const char c : text) {
            switch (c) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                default:
                    if (static_cast<unsigned char>(c) < 0x20) {
                        char buffer[8];
                        std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
                        out += buffer;
                    } else {
                        out.push_back(c);
                    }
            }
        }
        return out + "\"";
    }

private:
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
