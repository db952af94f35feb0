/*
 * Keeps local accounts in a map guarded by a shared mutex. Get and Count take a shared lock, and
 * Add takes an exclusive one. Add inserts the account and then rewrites the whole file through
 * writeFileAtomic. NewUserStore has loadStoreFile pass the file's text to decodeUsers, which fills
 * the map directly.
 */
#include "store/user_store.h"

#include <mutex>

#include "store/json_file.h"

namespace {

constexpr mode_t kFileMode = 0644;

}  // namespace

UserStoreOpenResult NewUserStore(const std::string& path) {
    std::unique_ptr<UserStore> store(new UserStore(path));
    const auto decode = [&store](std::string_view text) { return decodeUsers(text, store->Users); };
    if (auto error = loadStoreFile(path, decode)) {
        return UserStoreOpenResult{nullptr, *error};
    }
    return UserStoreOpenResult{std::move(store), {}};
}

std::optional<User> UserStore::Get(std::string_view username) const {
    std::shared_lock lock(mu);
    const auto found = Users.find(username);
    if (found == Users.end()) {
        return std::nullopt;
    }
    return found->second;
}

size_t UserStore::Count() const {
    std::shared_lock lock(mu);
    return Users.size();
}

UserAddResult UserStore::Add(User user) {
    std::unique_lock lock(mu);
    if (Users.contains(user.Username)) {
        return UserAddResult{UserAddResult::Outcome::NameTaken, {}};
    }
    // The key is a separate copy, so moving user into the map cannot leave the key empty.
    std::string name = user.Username;
    Users.emplace(std::move(name), std::move(user));
    // On a failed save the account stays in the map, so a retry with the same name gets NameTaken.
    if (auto error = saveLocked()) {
        return UserAddResult{UserAddResult::Outcome::SaveFailed, *error};
    }
    return UserAddResult{UserAddResult::Outcome::Added, {}};
}

std::optional<std::string> UserStore::saveLocked() const {
    return writeFileAtomic(path, encodeUsers(Users), kFileMode);
}
