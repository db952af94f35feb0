#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "store/share.h"
#include "store/share_codec.h"

class Store;

struct StoreOpenResult {
    std::unique_ptr<Store> store;  // null on error
    std::string error;
};

// Opens the store of the file at `path`: a missing or empty file gives an empty store and no file
// is made until the first change; an unreadable or malformed file gives the error.
StoreOpenResult NewStore(const std::string& path);

// All shares, held in memory and written whole to their file after every change. Records leave
// only as copies; a stored record changes only through Update, under the write lock.
class Store {
public:
    std::optional<Share> Get(std::string_view id) const;
    // Copies of every share, newest CreatedAt first.
    std::vector<Share> List() const;
    // Stores the share under its ID (replacing one with the same ID) and saves. The error of
    // saving, or nullopt; on error the share stays in memory.
    std::optional<std::string> Add(Share share);
    // Applies `change` to the stored share and saves; an unknown ID changes and saves nothing.
    std::optional<std::string> Update(std::string_view id,
                                      const std::function<void(Share&)>& change);
    // Deletes the share if present, and saves either way.
    std::optional<std::string> Remove(std::string_view id);

private:
    friend StoreOpenResult NewStore(const std::string& path);

    explicit Store(std::string filePath) : path(std::move(filePath)) {}
    // Writes the whole map to the file; the caller holds `mu` for writing.
    std::optional<std::string> saveLocked() const;

    mutable std::shared_mutex mu;
    ShareMap Shares;
    std::string path;
};
