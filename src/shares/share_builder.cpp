/*
 * Builds a new Share from an open request. Local paths are looked up under the document root and
 * described from the disk. Remote URLs take their name, kind, size and type from the request
 * itself, so the request must carry that metadata. The ID comes from a random token, a password is
 * stored only as its hash, and the expiry is computed from the request and the given time.
 * Failures come back as error text with no share; only a failing random source throws.
 */
#include "shares/share_builder.h"

#include <stdexcept>

#include "server/token.h"
#include "shares/expiration.h"
#include "shares/file_lookup.h"
#include "shares/share_path.h"
#include "store/share_password.h"

namespace {

constexpr const char* kDirectoryMime = "inode/directory";

// Throws rather than returning a fallback ID, so the exception leaves buildShare and no share is
// ever made without a fresh random ID.
std::string newShareID() {
    auto id = randomToken(10);
    if (!id) throw std::runtime_error("random source failed");
    return *id;
}

// Name, kind, size and type from the disk; the error text of a failed walk, or empty text.
std::string describeLocal(Share& share, const LocalItem& item) {
    share.Name = item.name;
    share.IsDir = item.isDir;
    share.ModTime = item.modTime;
    ItemContent content = describeContent(item);
    share.Size = content.size;
    share.Mime = content.mime;
    return content.error;
}

void describeRemote(Share& share, const OpenRequest& req) {
    share.Name = req.Name;
    share.IsDir = req.IsDir;
    share.ModTime = req.ModTime;
    share.Size = req.Size;
    // A directory always gets the directory type, whatever Mime the request sent.
    share.Mime = req.IsDir ? kDirectoryMime : req.Mime;
}

}  // namespace

BuildShareResult buildShare(const OpenRequest& req, const std::string& documentRoot, const Time& now) {
    std::optional<LocalItem> local;
    // A remote path skips the disk lookup. It needs HasMeta because its description can only come
    // from the request's own fields.
    if (!isRemotePath(req.Path)) {
        LocalItemResult lookup = lookupLocalItem(req.Path, documentRoot);
        if (!lookup.item) return {std::nullopt, lookup.error};
        local = lookup.item;
    } else if (!req.HasMeta) {
        return {std::nullopt, "无法读取文件信息"};
    }

    Share share;
    share.ID = newShareID();
    share.CreatedAt = now;
    share.AllowDownload = requestAllowsDownload(req);
    share.Path = req.Path;
    if (local) {
        // A walk error throws away the half-filled share, and the ID already drawn is dropped with
        // it.
        if (std::string error = describeLocal(share, *local); !error.empty()) return {std::nullopt, error};
    } else {
        describeRemote(share, req);
    }
    if (share.Name.empty()) share.Name = nameFromPath(req.Path);
    // An empty password leaves PasswordHash empty, which checkPassword treats as no password at
    // all.
    if (!req.Password.empty()) share.PasswordHash = hashPassword(req.Password);
    share.ExpiresAt = calculateExpiration(req, now);
    return {std::move(share), {}};
}
