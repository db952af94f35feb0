#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The store files' way to disk: read whole, written whole beside the file and renamed over it,
// so the file always holds one complete state.

struct FileContent {
    enum class State { Absent, Empty, Present, Failed };
    State state = State::Absent;
    std::string text;   // the bytes, when Present
    std::string error;  // why, when Failed
};

FileContent readWholeFile(const std::string& path);

// Makes the directory (missing parents too, 0755), writes `path` + ".tmp" (created with `mode`
// or truncated) and renames it onto `path`. The first failing step's error text, or nullopt.
std::optional<std::string> writeFileAtomic(const std::string& path, std::string_view text,
                                           mode_t mode);

// Error text, or nullopt when the text was taken.
using StoreTextDecoder = std::function<std::optional<std::string>(std::string_view text)>;

// Opens a store file: a missing or empty file leaves the store empty and `decode` is not called;
// a read or decode error comes back as text that names the file.
std::optional<std::string> loadStoreFile(const std::string& path, const StoreTextDecoder& decode);
