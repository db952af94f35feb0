/*
 * Whole-file I/O for the store, built on POSIX calls. readWholeFile reads a file into memory and
 * sorts the outcome into absent, empty, present or failed. writeFileAtomic creates the parent
 * directories, writes a ".tmp" sibling and renames it over the target. loadStoreFile reads the
 * file and hands non-empty text to a decoder. Errors come back as text from systemError rather
 * than being thrown, and reads and writes retry when a signal interrupts them.
 */
#include "store/json_file.h"

#include "platform/system_error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

// Loops until read returns 0 at end of file. EINTR retries; any other error returns at once, and
// the caller discards whatever is already in out.
std::optional<std::string> readAll(int fd, const std::string& path, std::string& out) {
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, static_cast<size_t>(n));
        } else if (n == 0) {
            return std::nullopt;
        } else if (errno != EINTR) {
            return systemError("read", path, errno);
        }
    }
}

std::optional<std::string> writeAll(int fd, const std::string& path, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n >= 0) {
            // write may take fewer bytes than asked, so the remainder goes out on the next pass.
            text.remove_prefix(static_cast<size_t>(n));
        } else if (errno != EINTR) {
            return systemError("write", path, errno);
        }
    }
    return std::nullopt;
}

// "store.json" gives ".", "/x" gives "/" and "/a/b/x" gives "/a/b".
std::string parentDirectory(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool isDirectory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<std::string> makeDirectory(const std::string& directory, mode_t mode) {
    if (::mkdir(directory.c_str(), mode) == 0) {
        return std::nullopt;
    }
    // errno is saved here because the stat in isDirectory may overwrite it.
    const int code = errno;
    // A directory that is already there, for example one made meanwhile by another process, counts
    // as success. A non-directory of that name turns EEXIST into ENOTDIR.
    if (isDirectory(directory)) {
        return std::nullopt;
    }
    return systemError("mkdir", directory, code == EEXIST ? ENOTDIR : code);
}

// mkdir -p: each missing directory on the way is made with `mode`.
std::optional<std::string> makeDirectories(const std::string& directory, mode_t mode) {
    if (isDirectory(directory)) {
        return std::nullopt;
    }
    // The search starts at 1 so that a leading slash yields no empty first prefix. "/a/b" makes
    // "/a" and then "/a/b" (at npos, substr takes the whole string); "a/b" makes "a" and then
    // "a/b".
    for (size_t slash = directory.find('/', 1);; slash = directory.find('/', slash + 1)) {
        if (auto error = makeDirectory(directory.substr(0, slash), mode)) {
            return error;
        }
        if (slash == std::string::npos) {
            return std::nullopt;
        }
    }
}

}  // namespace

FileContent readWholeFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file is not an error; it is reported as Absent.
        if (errno == ENOENT) {
            return FileContent{FileContent::State::Absent, {}, {}};
        }
        return FileContent{FileContent::State::Failed, {}, systemError("open", path, errno)};
    }
    std::string text;
    const std::optional<std::string> error = readAll(fd, path, text);
    ::close(fd);
    if (error) {
        return FileContent{FileContent::State::Failed, {}, *error};
    }
    const auto state = text.empty() ? FileContent::State::Empty : FileContent::State::Present;
    return FileContent{state, std::move(text), {}};
}

std::optional<std::string> writeFileAtomic(const std::string& path, std::string_view text,
                                           mode_t mode) {
    if (auto error = makeDirectories(parentDirectory(path), 0755)) {
        return error;
    }
    // The temporary sits in the same directory as the target, so the rename stays within one
    // filesystem.
    const std::string temporary = path + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) {
        return systemError("open", temporary, errno);
    }
    std::optional<std::string> error = writeAll(fd, temporary, text);
    // A close error is kept only when the write itself succeeded, so the first failure is the one
    // reported.
    if (::close(fd) != 0 && !error) {
        error = systemError("close", temporary, errno);
    }
    // On failure the temporary is left behind and the target keeps its old contents.
    if (error) {
        return error;
    }
    // rename replaces the target in one step, so readers see either the old contents or the new,
    // never a partial file.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        return systemError("rename", temporary, errno);
    }
    return std::nullopt;
}

std::optional<std::string> loadStoreFile(const std::string& path, const StoreTextDecoder& decode) {
    const FileContent file = readWholeFile(path);
    switch (file.state) {
    case FileContent::State::Absent:
    // An empty file is handled like a missing one: the store starts empty and decode is not
    // called.
    case FileContent::State::Empty:
        return std::nullopt;
    case FileContent::State::Failed:
        return file.error;
    case FileContent::State::Present:
        break;
    }
    if (auto error = decode(file.text)) {
        return "decode " + path + ": " + *error;
    }
    return std::nullopt;
}
