#pragma once

#include <optional>
#include <string>
#include <string_view>

struct RequestTarget {
    std::string path;     // percent-decoded
    std::string rawPath;  // as sent
    std::string rawQuery;
    std::string scheme;   // only for an absolute-form target
};

// Origin-form ("/a?b") or absolute-form ("http://h/a?b") targets. Anything else, a bad
// percent-escape, or a path that decodes to a NUL byte is refused: such a path could end early
// when handed to the file system.
std::optional<RequestTarget> parseRequestTarget(std::string_view target);
