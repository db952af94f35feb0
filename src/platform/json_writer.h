#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

// The one JSON encoder of the service: stored files and JSON answers share its exact output
// (keys in insertion order, "<", ">" and "&" written as \u003c, \u003e, \u0026).
class JsonValue;
using JsonObject = std::vector<std::pair<std::string, JsonValue>>;
using JsonArray = std::vector<JsonValue>;

class JsonValue {
public:
    using Storage = std::variant<std::nullptr_t, bool, int64_t, double, std::string, JsonArray, JsonObject>;

    JsonValue() : value_(nullptr) {}
    JsonValue(std::nullptr_t) : value_(nullptr) {}
    JsonValue(bool b) : value_(b) {}
    JsonValue(int v) : value_(static_cast<int64_t>(v)) {}
    JsonValue(int64_t v) : value_(v) {}
    JsonValue(double v) : value_(v) {}
    JsonValue(const char* s) : value_(std::string(s)) {}
    JsonValue(std::string s) : value_(std::move(s)) {}
    JsonValue(std::string_view s) : value_(std::string(s)) {}
    JsonValue(JsonArray a) : value_(std::move(a)) {}
    JsonValue(JsonObject o) : value_(std::move(o)) {}

    const Storage& storage() const { return value_; }

private:
    Storage value_;
};

enum class JsonStyle {
    Compact,   // no blanks: cookie payloads
    Indented,  // two blanks per level, one key per line, no final newline: stored files
};

std::string encodeJSON(const JsonValue& value, JsonStyle style);
// A JSON string literal with the service's escapes, quotes included.
std::string quoteJSON(std::string_view text);
