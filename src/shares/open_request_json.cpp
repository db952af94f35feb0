/*
 * Reads the JSON form of a share request into an OpenRequest. The body's first JSON value must be
 * an object or null. Each known key is routed through kFields to a reader that either stores the
 * value or returns a complaint, and the first complaint stops the read with a prefixed error.
 * Unknown keys are skipped, and a null value leaves its field unchanged (for allow_download, null
 * clears it back to absent).
 */
#include "shares/open_request_json.h"

#include <boost/json/stream_parser.hpp>
#include <boost/json/value.hpp>

#include <array>

#include "platform/ascii_text.h"

namespace json = boost::json;

namespace {

// Each reader stores a JSON value into its field and gives the complaint about a value of the
// wrong type, or empty text.
using FieldReader = std::string (*)(const json::value& value, OpenRequest& req);

// The field is a pointer to member, so one template serves every text field of OpenRequest.
template <std::string OpenRequest::*field>
std::string readText(const json::value& value, OpenRequest& req) {
    if (value.is_null()) return {};
    const json::string* text = value.if_string();
    if (text == nullptr) return "must be a string";
    req.*field = std::string(text->data(), text->size());
    return {};
}

template <int64_t OpenRequest::*field>
std::string readInteger(const json::value& value, OpenRequest& req) {
    if (value.is_null()) return {};
    const int64_t* number = value.if_int64();
    // Only values held as int64 are accepted. A number with a fraction or exponent, such as 1.5 or
    // 1e3, or an integer above the int64 range is refused.
    if (number == nullptr) return "must be an integer within 64 bits";
    req.*field = *number;
    return {};
}

std::string readIsDir(const json::value& value, OpenRequest& req) {
    if (value.is_null()) return {};
    const bool* flag = value.if_bool();
    if (flag == nullptr) return "must be true or false";
    req.IsDir = *flag;
    return {};
}

std::string readAllowDownload(const json::value& value, OpenRequest& req) {
    // Null clears any earlier value back to absent, which normalization then turns into yes.
    if (value.is_null()) {
        req.AllowDownload.reset();
        return {};
    }
    const bool* flag = value.if_bool();
    if (flag == nullptr) return "must be true or false";
    req.AllowDownload = *flag;
    return {};
}

std::string readModTime(const json::value& value, OpenRequest& req) {
    if (value.is_null()) return {};
    const json::string* text = value.if_string();
    // A non-string and an unparseable string get the same complaint.
    auto time = text == nullptr ? std::nullopt : parseRFC3339(std::string_view(text->data(), text->size()));
    if (!time) return "must be an RFC 3339 time";
    req.ModTime = *time;
    return {};
}

struct Field {
    std::string_view key;
    FieldReader read;
};

// Keys are matched against this table exactly first, and only then ignoring case. So "PATH"
// reaches path, and "modtime" reaches ModTime.
constexpr std::array kFields = {
    Field{"path", readText<&OpenRequest::Path>},
    Field{"password", readText<&OpenRequest::Password>},
    Field{"expire_hours", readInteger<&OpenRequest::ExpireHours>},
    Field{"expire_value", readInteger<&OpenRequest::ExpireValue>},
    Field{"expire_unit", readText<&OpenRequest::ExpireUnit>},
    Field{"name", readText<&OpenRequest::Name>},
    Field{"size", readInteger<&OpenRequest::Size>},
    Field{"ModTime", readModTime},
    Field{"mime", readText<&OpenRequest::Mime>},
    Field{"is_dir", readIsDir},
    Field{"allow_download", readAllowDownload},
};

const Field* fieldFor(std::string_view key) {
    for (const Field& field : kFields) {
        if (field.key == key) return &field;
    }
    // The case-insensitive pass runs only when no exact match exists, so an exact key is never
    // shadowed by an earlier entry that differs only in case.
    for (const Field& field : kFields) {
        if (equalsIgnoreCase(field.key, key)) return &field;
    }
    return nullptr;
}

OpenRequestResult refuse(std::string_view detail) {
    return {std::nullopt, "invalid JSON body: " + std::string(detail)};
}

// The first complete JSON value of the body; what follows it is never looked at.
std::optional<json::value> firstValue(std::string_view body, std::string& error) {
    json::stream_parser parser;
    json::error_code ec;
    parser.write_some(body.data(), body.size(), ec);
    // A top-level number such as 42 is complete only once the input ends, so finish is called when
    // write_some has not yet seen the end of the value.
    if (!ec && !parser.done()) parser.finish(ec);
    if (ec) {
        error = ec.message();
        return std::nullopt;
    }
    return parser.release();
}

}  // namespace

OpenRequestResult readOpenRequestJSON(std::string_view body) {
    // A body of only whitespace is refused before parsing, with a clearer message than the parser
    // would give.
    if (trimSpace(body).empty()) return refuse("empty body");
    std::string error;
    auto value = firstValue(body, error);
    if (!value) return refuse(error);

    OpenRequest req;
    // A literal null body yields an empty record, which normalizeOpenRequest then refuses because
    // the path is missing.
    if (value->is_null()) return {std::move(req), {}};
    const json::object* object = value->if_object();
    if (object == nullptr) return refuse("expected an object");
    for (const auto& entry : *object) {
        const Field* field = fieldFor(entry.key());
        // Keys with no reader in kFields are ignored.
        if (field == nullptr) continue;
        std::string complaint = field->read(entry.value(), req);
        if (!complaint.empty()) return refuse(std::string(field->key) + " " + complaint);
    }
    return {std::move(req), {}};
}
