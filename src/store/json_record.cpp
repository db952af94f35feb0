/*
 * Reads and writes the store's JSON layout with Boost.JSON. RecordReader wraps one record object
 * and copies typed fields into the caller's variables, keeping only the first type mismatch.
 * decodeRecordMap parses the whole text, finds the named map and passes each non-null record to a
 * callback, stopping at the first error. encodeRecordMap wraps the records under the map key and
 * writes indented JSON.
 */
#include "store/json_record.h"

#include <boost/json/parse.hpp>

#include <utility>

// record_ is a reference, so the object must outlive the reader.
RecordReader::RecordReader(const boost::json::object& record, std::string recordName)
    : record_(record), recordName_(std::move(recordName)) {}

const boost::json::value* RecordReader::field(std::string_view key) const {
    const boost::json::value* value = record_.if_contains(key);
    // A null value is treated like a missing key, so both leave the caller's default in place.
    return value == nullptr || value->is_null() ? nullptr : value;
}

void RecordReader::fail(std::string_view key, std::string_view requirement) {
    // Only the first failure is recorded; later calls still read their fields.
    if (!error_) {
        error_ = recordName_ + ": \"" + std::string(key) + "\" must be " + std::string(requirement);
    }
}

void RecordReader::text(std::string_view key, std::string& out) {
    if (const boost::json::value* value = field(key)) {
        if (const boost::json::string* s = value->if_string()) {
            // On a type mismatch, out is left untouched.
            out.assign(s->data(), s->size());
        } else {
            fail(key, "a string");
        }
    }
}

void RecordReader::flag(std::string_view key, bool& out) {
    if (const boost::json::value* value = field(key)) {
        if (const bool* b = value->if_bool()) {
            out = *b;
        } else {
            fail(key, "true or false");
        }
    }
}

void RecordReader::flag(std::string_view key, std::optional<bool>& out) {
    // The optional is cleared first, so a missing or null key leaves it empty whatever it held
    // before.
    out.reset();
    if (field(key) != nullptr) {
        bool value = false;
        // The type check is delegated. After a type error the optional still holds false, with
        // error() set.
        flag(key, value);
        out = value;
    }
}

void RecordReader::integer(std::string_view key, int64_t& out) {
    if (const boost::json::value* value = field(key)) {
        // The parser keeps whole numbers that fit in int64 as int64; anything else (fractions,
        // exponents, larger numbers) does not fit the field.
        if (const int64_t* n = value->if_int64()) {
            out = *n;
        } else {
            fail(key, "a 64-bit integer");
        }
    }
}

void RecordReader::time(std::string_view key, Time& out) {
    if (const boost::json::value* value = field(key)) {
        const boost::json::string* s = value->if_string();
        const std::optional<Time> parsed =
            s == nullptr ? std::nullopt : parseRFC3339(std::string_view(s->data(), s->size()));
        if (parsed) {
            out = *parsed;
        } else {
            fail(key, "an RFC 3339 time");
        }
    }
}

void RecordReader::time(std::string_view key, std::optional<Time>& out) {
    out.reset();
    if (field(key) != nullptr) {
        Time value;
        time(key, value);
        // As with flag, after an error the optional holds a default-constructed Time.
        out = value;
    }
}

std::optional<std::string> decodeRecordMap(std::string_view text, std::string_view mapKey,
                                           const RecordDecoder& decodeRecord) {
    boost::system::error_code ec;
    boost::json::parse_options options;
    options.allow_invalid_utf8 = true;  // such bytes are written back as U+FFFD
    const boost::json::value document = boost::json::parse(text, ec, {}, options);
    if (ec) {
        return ec.message();
    }
    // A document that is just null means there are no records.
    if (document.is_null()) {
        return std::nullopt;
    }
    const boost::json::object* top = document.if_object();
    if (top == nullptr) {
        return "the file must hold a JSON object";
    }
    const boost::json::value* map = top->if_contains(mapKey);
    if (map == nullptr || map->is_null()) {
        return std::nullopt;
    }
    const boost::json::object* records = map->if_object();
    if (records == nullptr) {
        return "\"" + std::string(mapKey) + "\" must be an object";
    }
    for (const boost::json::key_value_pair& entry : *records) {
        const std::string key(entry.key());
        // Null records are skipped without calling the callback.
        if (entry.value().is_null()) {
            continue;
        }
        const boost::json::object* record = entry.value().if_object();
        if (record == nullptr) {
            return "record \"" + key + "\" must be an object";
        }
        // The first record error stops decoding, but earlier records have already reached the
        // callback. The callback should therefore not commit anything until the whole call
        // succeeds.
        if (auto error = decodeRecord(key, *record)) {
            return error;
        }
    }
    return std::nullopt;
}

// For example, mapKey "shares" gives {"shares": {...records}}.
std::string encodeRecordMap(std::string_view mapKey, JsonObject records) {
    return encodeJSON(JsonObject{{std::string(mapKey), std::move(records)}}, JsonStyle::Indented);
}
