#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "store/user.h"
#include "store/user_codec.h"

class UserStore;

struct UserStoreOpenResult {
    std::unique_ptr<UserStore> store;  // null on error
    std::string error;
};

// Opens the accounts of the file at `path`, as NewStore opens shares: a missing or empty file is
// an empty store, anything unreadable or malformed is the error.
UserStoreOpenResult NewUserStore(const std::string& path);

struct UserAddResult {
    enum class Outcome { Added, NameTaken, SaveFailed };
    Outcome outcome = Outcome::Added;
    std::string error;  // why saving failed; the account is in memory all the same
};

// Local accounts, held in memory and written whole to their file after every registration.
// Accounts never change once added.
class UserStore {
public:
    // Exact, case-sensitive match of the name.
    std::optional<User> Get(std::string_view username) const;
    size_t Count() const;
    // Adds the account unless its name is taken; the test and the insertion share one lock.
    UserAddResult Add(User user);

private:
    friend UserStoreOpenResult NewUserStore(const std::string& path);

    explicit UserStore(std::string filePath) : path(std::move(filePath)) {}
    // Writes every account to the file; the caller holds `mu` for writing.
    std::optional<std::string> saveLocked() const;

    mutable std::shared_mutex mu;
    UserMap Users;
    std::string path;
};
