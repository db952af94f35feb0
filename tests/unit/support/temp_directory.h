#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <gtest/gtest.h>

// A fresh directory for one test, removed with everything in it afterwards.
class TempDirectory {
public:
    TempDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "oxa-store-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "mkdtemp failed";
            pattern = "/nonexistent/oxa-store";
        }
        path_ = pattern;
    }
    ~TempDirectory() {
        // Directories a test made read-only must be writable again to be emptied.
        std::error_code ignored;
        allowOwner(path_);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
            if (entry.is_directory(ignored)) {
                allowOwner(entry.path());
            }
        }
        std::filesystem::remove_all(path_, ignored);
    }
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    std::string file(const std::string& relative) const { return (path_ / relative).string(); }
    std::string path() const { return path_.string(); }

private:
    static void allowOwner(const std::filesystem::path& directory) {
        std::error_code ignored;
        std::filesystem::permissions(directory, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    }

    std::filesystem::path path_;
};

inline std::optional<std::string> readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline unsigned permissionBits(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Makes the directory read-only; false when writes still go through (as for root), so a test
// that needs a refused write cannot run here.
inline bool makeReadOnly(const std::string& directory) {
    ::chmod(directory.c_str(), 0555);
    const std::string probe = directory + "/.probe";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT, 0644);
    if (fd < 0) {
        return true;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return false;
}
