/*
 * Converts the account map to and from the text of users.json. Encoding turns each account into a
 * three-field JSON object and passes the list, keyed as the map is keyed, to encodeRecordMap under
 * "users". Decoding lets decodeRecordMap walk the records and calls userFromJSON on each. Results
 * go into a fresh map, which replaces the caller's map only after every record has decoded.
 */
#include "store/user_codec.h"

#include "store/json_record.h"

namespace {

JsonObject userToJSON(const User& user) {
    return JsonObject{
        {"username", user.Username},
        {"password_hash", user.PasswordHash},
        {"created_at", formatRFC3339Nano(user.CreatedAt)},
    };
}

std::optional<std::string> userFromJSON(const std::string& key, const boost::json::object& record,
                                        User& user) {
    // The key is quoted into the reader's label, so key alice gives the label user "alice".
    RecordReader reader(record, "user \"" + key + "\"");
    reader.text("username", user.Username);
    reader.text("password_hash", user.PasswordHash);
    reader.time("created_at", user.CreatedAt);
    return reader.error();
}

}  // namespace

std::string encodeUsers(const UserMap& users) {
    JsonObject records;
    records.reserve(users.size());
    for (const auto& [name, user] : users) {
        records.emplace_back(name, userToJSON(user));
    }
    return encodeRecordMap("users", std::move(records));
}

std::optional<std::string> decodeUsers(std::string_view text, UserMap& users) {
    UserMap decoded;
    const auto decodeRecord = [&decoded](const std::string& key, const boost::json::object& record) {
        User user;
        if (auto error = userFromJSON(key, record, user)) {
            return error;
        }
        // insert_or_assign means a repeated key keeps the last record seen.
        decoded.insert_or_assign(key, std::move(user));
        return std::optional<std::string>();
    };
    if (auto error = decodeRecordMap(text, "users", decodeRecord)) {
        return error;
    }
    users = std::move(decoded);
    return std::nullopt;
}
