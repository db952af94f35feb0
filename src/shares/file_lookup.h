#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/time_point.h"

// What the file system says about a shared local item (symbolic links followed).
struct LocalItem {
    std::string location;  // where it lies on disk
    std::string name;      // its own last path element
    bool isDir = false;
    int64_t size = 0;
    Time modTime;
};

struct LocalItemResult {
    std::optional<LocalItem> item;
    std::string error;  // "stat <location>: no such file or directory"
};

// Looks a shared path up under the document root; a path leading outside the root is reported
// as missing.
LocalItemResult lookupLocalItem(const std::string& path, const std::string& documentRoot);

struct DirSizeResult {
    int64_t size = 0;
    std::string error;  // the first failure met; size is then meaningless
};

// Sum of the sizes of everything below `dir` that is not a directory; symbolic links count with
// their own size and are not followed.
DirSizeResult dirSize(const std::string& dir);

struct ItemContent {
    int64_t size = 0;
    std::string mime;
    std::string error;  // a directory whose size could not be summed; size is then 0
};

// Size and media type of a looked-up item: a file's own size and detected type, or the total
// below a directory and "inode/directory".
ItemContent describeContent(const LocalItem& item);

// Media type of a local file: by extension, else by sniffing its first bytes; empty text when the
// file cannot be opened.
std::string detectMime(const std::string& location);
