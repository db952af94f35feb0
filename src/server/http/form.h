#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "server/http/request.h"

// URL-encoded key/value pairs in their order.
using QueryValues = std::vector<std::pair<std::string, std::string>>;

// Parses "a=1&b=2" (plus as space); nullopt on a bad percent-escape.
std::optional<QueryValues> parseQuery(std::string_view encoded);
// First value of a key, or empty text.
std::string firstValue(const QueryValues& values, std::string_view key);
bool hasKey(const QueryValues& values, std::string_view key);

// A request's form: the URL-encoded body (when the content type says so) before the query.
struct Form {
    QueryValues body;
    QueryValues query;
    // First value in the body, else first value in the query, else empty text.
    std::string value(std::string_view key) const;
};

struct FormResult {
    std::optional<Form> form;
    std::string error;  // set when form is empty
};

inline constexpr size_t kMaxFormBody = 10 << 20;

FormResult parseForm(const Request& req);
// The URL's query alone; a bad escape gives empty values.
QueryValues queryValues(const Request& req);
// Escapes text as one query component: space as "+", all but A-Z a-z 0-9 - _ . ~ as %XX.
std::string escapeQueryComponent(std::string_view text);
// Escapes a path for a URL: keeps "/" and unreserved characters.
std::string escapePath(std::string_view path);
