#include "platform/json_writer.h"

#include <charconv>
#include <cmath>

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Length of the well-formed UTF-8 sequence starting at `at`, or 0 when the byte there does not
// start one (overlong forms, surrogates and code points above U+10FFFF included).
size_t utf8SequenceLength(std::string_view text, size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
        return 1;
    }
    size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // E0 needs a second byte of at least A0 and ED one of at most 9F. This rules out overlong
        // three-byte forms and the surrogates U+D800 to U+DFFF.
        low = lead == 0xE0 ? 0xA0 : low;
        high = lead == 0xED ? 0x9F : high;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // Likewise, F0 needs at least 90 to rule out overlong forms and F4 at most 8F, so nothing
        // above U+10FFFF passes. For example, F4 90 80 80 returns 0.
        low = lead == 0xF0 ? 0x90 : low;
        high = lead == 0xF4 ? 0x8F : high;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as invalid. Its lead byte is replaced, and
    // so is each following continuation byte, since none of them can start a sequence.
    if (at + length > text.size()) {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        const unsigned char min = i == 1 ? low : 0x80;
        const unsigned char max = i == 1 ? high : 0xBF;
        if (next < min || next > max) {
            return 0;
        }
    }
    return length;
}

void appendUnicodeEscape(std::string& out, unsigned code) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) {
        out += kHexDigits[(code >> shift) & 0xF];
    }
}

// The escape of a one-byte character, or nothing when it is written as it is.
bool appendAsciiEscape(std::string& out, unsigned char c) {
    switch (c) {
    case '"':
        out += "\\\"";
        return true;
    case '\\':
        out += "\\\\";
        return true;
    case '\n':
        out += "\\n";
        return true;
    case '\r':
        out += "\\r";
        return true;
    case '\t':
        out += "\\t";
        return true;
    case '<':
    case '>':
    case '&':
        // Escaping '<', '>' and '&' lets the output sit inside an HTML script block without
        // closing it or starting an entity.
        appendUnicodeEscape(out, c);
        return true;
    default:
        if (c < 0x20) {
            appendUnicodeEscape(out, c);
            return true;
        }
        return false;
    }
}

// One UTF-8 character, escaped where JSON or an HTML page around it needs it.
void appendCharacter(std::string& out, std::string_view character) {
    if (character.size() == 1 && appendAsciiEscape(out, static_cast<unsigned char>(character[0]))) {
        return;
    }
    // Line and paragraph separators end a line in JavaScript source.
    if (character == "\u2028" || character == "\u2029") {
        appendUnicodeEscape(out, character == "\u2028" ? 0x2028 : 0x2029);
        return;
    }
    out += character;
}

// Shortest text that reads back as the same double; exponent form only for very small or
// large magnitudes, with a one-digit negative exponent where possible ("1e-7", "1e+21").
std::string formatDouble(double value) {
    if (!std::isfinite(value)) {
        // JSON has no spelling for NaN or infinities.
        return "null";
    }
    const double magnitude = std::fabs(value);
    // Zero stays in fixed form, and so do values from 0.000001 up to below 1e21, which print as
    // plain digits.
    const bool exponent = magnitude != 0 && (magnitude < 1e-6 || magnitude >= 1e21);
    char buffer[64];
    const auto format = exponent ? std::chars_format::scientific : std::chars_format::fixed;
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format);
    std::string text(buffer, result.ptr);
    const size_t n = text.size();
    // to_chars writes a two-digit exponent, as in "1e-07". This step drops its leading zero to
    // give "1e-7", while "1e-100" and "1e+21" keep their form.
    if (exponent && n >= 4 && text[n - 4] == 'e' && text[n - 3] == '-' && text[n - 2] == '0') {
        text.erase(n - 2, 1);
    }
    return text;
}

class Encoder {
public:
    explicit Encoder(JsonStyle style) : indented_(style == JsonStyle::Indented) {}

    void write(const JsonValue& value, int depth) {
        std::visit([&](const auto& v) { writeItem(v, depth); }, value.storage());
    }

    std::string take() { return std::move(out_); }

private:
    void writeItem(std::nullptr_t, int) { out_ += "null"; }
    void writeItem(bool b, int) { out_ += b ? "true" : "false"; }
    void writeItem(int64_t v, int) { out_ += std::to_string(v); }
    void writeItem(double v, int) { out_ += formatDouble(v); }
    void writeItem(const std::string& s, int) { out_ += quoteJSON(s); }

    void writeItem(const JsonArray& items, int depth) {
        out_ += '[';
        for (size_t i = 0; i < items.size(); ++i) {
            startElement(i, depth + 1);
            write(items[i], depth + 1);
        }
        // An empty container closes on the same line, so it prints as [] or {} even when indented.
        closeContainer(items.empty(), depth, ']');
    }

    void writeItem(const JsonObject& members, int depth) {
        out_ += '{';
        for (size_t i = 0; i < members.size(); ++i) {
            startElement(i, depth + 1);
            out_ += quoteJSON(members[i].first);
            out_ += indented_ ? ": " : ":";
            write(members[i].second, depth + 1);
        }
        closeContainer(members.empty(), depth, '}');
    }

    // Example: {"a":1} indented gives "{", a newline and two spaces, "\"a\": 1", a newline, then
    // "}".
    void startElement(size_t index, int depth) {
        if (index > 0) {
            out_ += ',';
        }
        newLine(depth);
    }

    void closeContainer(bool empty, int depth, char close) {
        if (!empty) {
            newLine(depth);
        }
        out_ += close;
    }

    void newLine(int depth) {
        if (indented_) {
            out_ += '\n';
            out_.append(static_cast<size_t>(depth) * 2, ' ');
        }
    }

    bool indented_;
    std::string out_;
};

}  // namespace

std::string encodeJSON(const JsonValue& value, JsonStyle style) {
    Encoder encoder(style);
    encoder.write(value, 0);
    return encoder.take();
}

std::string quoteJSON(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    size_t at = 0;
    while (at < text.size()) {
        const size_t length = utf8SequenceLength(text, at);
        if (length == 0) {
            // Each bad byte is replaced on its own and skipped, so quoting never fails and always
            // yields valid UTF-8.
            out += "\\ufffd";
            ++at;
            continue;
        }
        appendCharacter(out, text.substr(at, length));
        at += length;
    }
    out += '"';
    return out;
}
