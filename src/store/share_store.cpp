/*
 * Keeps all shares in memory behind a shared mutex and rewrites the whole file after every change.
 * Get and List take a shared lock and return copies. Add, Update and Remove take an exclusive
 * lock, change the map and save while still holding the lock, so file writes happen one at a time
 * and in change order.
 */
#include "store/share_store.h"

#include <algorithm>
#include <mutex>

#include "store/json_file.h"

namespace {

constexpr mode_t kFileMode = 0644;

}  // namespace

StoreOpenResult NewStore(const std::string& path) {
    // The decoder writes straight into the store's map, which decodeShares fills only when the
    // whole file decodes. A load error returns no store.
    std::unique_ptr<Store> store(new Store(path));
    const auto decode = [&store](std::string_view text) { return decodeShares(text, store->Shares); };
    if (auto error = loadStoreFile(path, decode)) {
        return StoreOpenResult{nullptr, *error};
    }
    return StoreOpenResult{std::move(store), {}};
}

std::optional<Share> Store::Get(std::string_view id) const {
    std::shared_lock lock(mu);
    const auto found = Shares.find(id);
    if (found == Shares.end()) {
        return std::nullopt;
    }
    // A copy is returned, so the caller can keep it after the lock is released.
    return found->second;
}

std::vector<Share> Store::List() const {
    std::vector<Share> copies;
    {
        std::shared_lock lock(mu);
        copies.reserve(Shares.size());
        for (const auto& entry : Shares) {
            copies.push_back(entry.second);
        }
    }
    // Sorted outside the lock, newest first. std::sort is not stable, so shares with equal
    // CreatedAt may come out in either order.
    std::sort(copies.begin(), copies.end(), [](const Share& a, const Share& b) {
        return a.CreatedAt.after(b.CreatedAt);
    });
    return copies;
}

std::optional<std::string> Store::Add(Share share) {
    std::unique_lock lock(mu);
    std::string id = share.ID;
    // A share with the same ID is replaced.
    Shares.insert_or_assign(std::move(id), std::move(share));
    return saveLocked();
}

std::optional<std::string> Store::Update(std::string_view id,
                                         const std::function<void(Share&)>& change) {
    std::unique_lock lock(mu);
    const auto found = Shares.find(id);
    // An unknown ID changes nothing, saves nothing and returns no error, the same result as a
    // success.
    if (found == Shares.end()) {
        return std::nullopt;
    }
    // The change runs under the exclusive lock, so it must not call other Store methods.
    change(found->second);
    return saveLocked();
}

std::optional<std::string> Store::Remove(std::string_view id) {
    std::unique_lock lock(mu);
    const auto found = Shares.find(id);
    if (found != Shares.end()) {
        Shares.erase(found);
    }
    // The file is saved even when nothing was removed.
    return saveLocked();
}

std::optional<std::string> Store::saveLocked() const {
    // If this save fails, the in-memory change stays even though the file does not have it, and
    // the error text is returned.
    return writeFileAtomic(path, encodeShares(Shares), kFileMode);
}
