/*
 * Converts between the share map and the text of shares.json. Each Share becomes a JSON record
 * with a fixed key order. Decoding reads every field through RecordReader, so a missing or null
 * field keeps the Share default. Decoding fills a fresh map and moves it into the caller's map
 * only when every record succeeds, so a bad file leaves that map unchanged.
 */
#include "store/share_codec.h"

#include "store/json_record.h"

namespace {

// Keys in the order the file writes them; empty optional fields are left out.
JsonObject shareToJSON(const Share& share) {
    // The times are formatted even when zero, so "mod_time" is always present.
    JsonObject fields{
        {"id", share.ID},
        {"path", share.Path},
        {"name", share.Name},
        {"is_dir", share.IsDir},
        {"size", share.Size},
        {"mod_time", formatRFC3339Nano(share.ModTime)},
        {"mime", share.Mime},
        {"created_at", formatRFC3339Nano(share.CreatedAt)},
    };
    // Leaving an unset expiry out round-trips correctly: a missing "expires_at" reads back as
    // none.
    if (share.ExpiresAt) {
        fields.emplace_back("expires_at", formatRFC3339Nano(*share.ExpiresAt));
    }
    if (!share.PasswordHash.empty()) {
        fields.emplace_back("password_hash", share.PasswordHash);
    }
    if (!share.ZipPath.empty()) {
        fields.emplace_back("zip_path", share.ZipPath);
    }
    // "disabled" is always written. "allow_download" is left out when unset, so it reads back as
    // none, which counts as allowed.
    fields.emplace_back("disabled", share.Disabled);
    if (share.AllowDownload) {
        fields.emplace_back("allow_download", *share.AllowDownload);
    }
    return fields;
}

std::optional<std::string> shareFromJSON(const std::string& key, const boost::json::object& record,
                                         Share& share) {
    // The record name prefixes every error, as in share "abc".
    RecordReader reader(record, "share \"" + key + "\"");
    // The map key comes from the record key, not from this "id" field; nothing here checks that
    // the two agree.
    reader.text("id", share.ID);
    reader.text("path", share.Path);
    reader.text("name", share.Name);
    reader.flag("is_dir", share.IsDir);
    reader.integer("size", share.Size);
    reader.time("mod_time", share.ModTime);
    reader.text("mime", share.Mime);
    reader.time("created_at", share.CreatedAt);
    reader.time("expires_at", share.ExpiresAt);
    reader.text("password_hash", share.PasswordHash);
    reader.text("zip_path", share.ZipPath);
    reader.flag("disabled", share.Disabled);
    reader.flag("allow_download", share.AllowDownload);
    // Every field is read even after an error, and the first failure is the one returned.
    return reader.error();
}

}  // namespace

std::string encodeShares(const ShareMap& shares) {
    JsonObject records;
    records.reserve(shares.size());
    for (const auto& [id, share] : shares) {
        // Records are written in map order, that is, byte order of ID.
        records.emplace_back(id, shareToJSON(share));
    }
    return encodeRecordMap("shares", std::move(records));
}

std::optional<std::string> decodeShares(std::string_view text, ShareMap& shares) {
    ShareMap decoded;
    const auto decodeRecord = [&decoded](const std::string& key, const boost::json::object& record) {
        Share share;
        if (auto error = shareFromJSON(key, record, share)) {
            return error;
        }
        decoded.insert_or_assign(key, std::move(share));
        return std::optional<std::string>();
    };
    if (auto error = decodeRecordMap(text, "shares", decodeRecord)) {
        return error;
    }
    // The caller's map is replaced only after every record has decoded.
    shares = std::move(decoded);
    return std::nullopt;
}
