/*
 * Builds a response in memory: headers in an ordered list matched without regard to case, and a
 * body of text and file segments that write merges and bodyLength sums. The helper replies
 * overwrite the status and parts of the headers or body of a response a handler may already have
 * filled.
 */
#include "server/http/response.h"

#include <unistd.h>

#include <algorithm>

// A negative descriptor means there is nothing to close.
OpenFile::~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
}

void Response::setHeader(std::string_view name, std::string value) {
    removeHeader(name);
    headers.emplace_back(std::string(name), std::move(value));
}

void Response::addHeader(std::string_view name, std::string value) {
    headers.emplace_back(std::string(name), std::move(value));
}

void Response::removeHeader(std::string_view name) {
    std::erase_if(headers, [&](const auto& field) { return equalsIgnoreCase(field.first, name); });
}

std::string Response::headerValue(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (equalsIgnoreCase(key, name)) return value;
    }
    return {};
}

void Response::write(std::string_view bytes) {
    if (bytes.empty()) return;
    // Consecutive writes join one text segment, so "a" then "b" make "ab"; after a file segment a
    // new text segment starts, which keeps the order.
    if (!body.empty() && std::holds_alternative<std::string>(body.back())) {
        std::get<std::string>(body.back()).append(bytes);
        return;
    }
    body.emplace_back(std::string(bytes));
}

void Response::sendFile(FileSegment segment) {
    // Zero-length stretches are dropped; they would add nothing to the body.
    if (segment.length > 0) body.emplace_back(std::move(segment));
}

uint64_t Response::bodyLength() const {
    uint64_t total = 0;
    for (const auto& segment : body) {
        if (const auto* text = std::get_if<std::string>(&segment)) {
            total += text->size();
        } else {
            total += std::get<FileSegment>(segment).length;
        }
    }
    return total;
}

void httpError(Response& res, unsigned status, std::string_view message) {
    res.status = status;
    // Dropping any Content-Length lets the writer compute it from the new message instead of
    // keeping a stale value.
    res.removeHeader("Content-Length");
    res.setHeader("Content-Type", "text/plain; charset=utf-8");
    res.setHeader("X-Content-Type-Options", "nosniff");
    res.body.clear();
    res.write(message);
    res.write("\n");
}

void methodNotAllowed(Response& res) {
    res.status = 405;
    res.body.clear();
}

void redirect(Response& res, unsigned status, std::string location) {
    // Non-ASCII bytes (a decoded next path, say) are escaped so the header stays plain ASCII.
    std::string escaped;
    for (unsigned char c : location) {
        // Bytes below 0x80 pass unchanged; each higher byte becomes %XX in upper-case hex, so byte
        // 0xC3 becomes "%C3".
        if (c < 0x80) {
            escaped += static_cast<char>(c);
        } else {
            static constexpr char kDigits[] = "0123456789ABCDEF";
            escaped += '%';
            escaped += kDigits[c >> 4];
            escaped += kDigits[c & 0x0F];
        }
    }
    res.status = status;
    res.setHeader("Location", std::move(escaped));
}
