#pragma once

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json_writer.h"
#include "platform/time_point.h"

// The layout both store files share: {"<mapKey>": {"<record key>": {record fields}, ...}}.

// Reads typed fields of one stored record. A missing key or null keeps the field's default (an
// optional field becomes empty); any other JSON type, or a time that is not RFC 3339, is an error.
// Reading goes on after an error, but only the first one is kept.
class RecordReader {
public:
    RecordReader(const boost::json::object& record, std::string recordName);

    void text(std::string_view key, std::string& out);
    void flag(std::string_view key, bool& out);
    void flag(std::string_view key, std::optional<bool>& out);
    void integer(std::string_view key, int64_t& out);
    void time(std::string_view key, Time& out);
    void time(std::string_view key, std::optional<Time>& out);

    // 'share "abc": "size" must be a 64-bit integer'
    const std::optional<std::string>& error() const { return error_; }

private:
    // The key's value, or nullptr when it is missing or null.
    const boost::json::value* field(std::string_view key) const;
    void fail(std::string_view key, std::string_view requirement);

    const boost::json::object& record_;
    std::string recordName_;
    std::optional<std::string> error_;
};

// Error text, or nullopt when the record was taken.
using RecordDecoder =
    std::function<std::optional<std::string>(const std::string& key, const boost::json::object&)>;

// Parses the text and hands each record to `decodeRecord`, in file order. A null document, a null
// or missing map and null records are skipped; other non-object values, a parse error and a text
// of blanks only are errors.
std::optional<std::string> decodeRecordMap(std::string_view text, std::string_view mapKey,
                                           const RecordDecoder& decodeRecord);

// The file text: two-blank indentation, no final newline.
std::string encodeRecordMap(std::string_view mapKey, JsonObject records);
