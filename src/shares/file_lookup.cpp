/*
 * Reports what the file system holds at a shared path. lookupLocalItem stats the path and follows
 * links, and describeContent adds the size and media type. For a directory, dirSize walks the tree
 * through addSizesBelow. Errors come back as text built by systemError, and the first failure ends
 * a walk.
 */
#include "shares/file_lookup.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/media_type.h"
#include "platform/system_error.h"
#include "shares/share_path.h"

namespace {

std::string baseName(const std::string& location) {
    size_t slash = location.find_last_of('/');
    return slash == std::string::npos ? location : location.substr(slash + 1);
}

// Lets unique_ptr close the directory on every return path of the recursive walk, including the
// early error returns.
struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// Adds the sizes below `dir` to `total`; the first error's text, or empty text.
std::string addSizesBelow(const std::string& dir, int64_t& total) {
    std::unique_ptr<DIR, DirCloser> handle(::opendir(dir.c_str()));
    if (!handle) return systemError("open", dir, errno);
    while (true) {
        // readdir returns null both at the end and on failure, so errno is cleared first to tell
        // the two apart.
        errno = 0;
        dirent* entry = ::readdir(handle.get());
        if (!entry) return errno == 0 ? std::string() : systemError("readdirent", dir, errno);
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        std::string child = dir + "/" + name;
        struct stat st {};
        // lstat does not follow links, so a link to a directory adds only its own size and cannot
        // make the walk loop.
        if (::lstat(child.c_str(), &st) != 0) return systemError("lstat", child, errno);
        if (!S_ISDIR(st.st_mode)) {
            // Directory entries add nothing themselves; only non-directory entries count. After an
            // error, total keeps whatever was summed up to that point.
            total += static_cast<int64_t>(st.st_size);
            continue;
        }
        if (std::string error = addSizesBelow(child, total); !error.empty()) return error;
    }
}

}  // namespace

LocalItemResult lookupLocalItem(const std::string& path, const std::string& documentRoot) {
    std::string location = localPath(path, documentRoot);
    struct stat st {};
    // A path outside the root has an empty location, so ENOENT is reported against the requested
    // path instead.
    if (location.empty()) return {std::nullopt, systemError("stat", path, ENOENT)};
    if (::stat(location.c_str(), &st) != 0) return {std::nullopt, systemError("stat", location, errno)};
    LocalItem item;
    item.location = location;
    item.name = baseName(location);
    item.isDir = S_ISDIR(st.st_mode);
    item.size = static_cast<int64_t>(st.st_size);
    item.modTime = localFromUnix(st.st_mtim.tv_sec, static_cast<int32_t>(st.st_mtim.tv_nsec));
    return {item, {}};
}

DirSizeResult dirSize(const std::string& dir) {
    DirSizeResult result;
    result.error = addSizesBelow(dir, result.size);
    return result;
}

ItemContent describeContent(const LocalItem& item) {
    if (!item.isDir) return {item.size, detectMime(item.location), {}};
    DirSizeResult total = dirSize(item.location);
    // A failed directory sum reports size 0 along with the error, while the type is still given.
    if (!total.error.empty()) return {0, "inode/directory", total.error};
    return {total.size, "inode/directory", {}};
}

std::string detectMime(const std::string& location) {
    size_t dot = location.find_last_of('.');
    size_t slash = location.find_last_of('/');
    // A dot counts only if it comes after the last slash, so "/a.b/c" has no extension and goes to
    // sniffing. An unknown extension also falls through to sniffing.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        std::string byExtension = mediaTypeByExtension(location.substr(dot));
        if (!byExtension.empty()) return byExtension;
    }
    int fd = ::open(location.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string type = contentTypeForFile(baseName(location), fd);
    ::close(fd);
    return type;
}
