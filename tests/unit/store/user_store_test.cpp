/*
 * Tests the JSON-backed account store. NewUserStore loads the file, and Get and Count read the
 * in-memory accounts. Add refuses a name already present; otherwise it inserts the account and
 * rewrites the file through a temporary file. Add reports Added, NameTaken or SaveFailed, and on
 * SaveFailed the account stays in memory.
 */
#include "store/user_store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "../support/temp_directory.h"

namespace {

// Password hash the tests only store and read back unchanged.
const char* const kHash = "$2a$10$N9qo8uLOickgx2ZMRZoMyeIjZAgcfl7p92ldGxad68LJZdL17lhWy";

// Builds an account with a fixed creation time carrying a quarter-second fraction and a +08:00
// offset, both of which must survive a save.
User account(std::string name, std::string hash = kHash) {
    User user;
    user.Username = std::move(name);
    user.PasswordHash = std::move(hash);
    user.CreatedAt = parseRFC3339("2024-03-05T14:07:09.25+08:00").value_or(Time{});
    return user;
}

std::unique_ptr<UserStore> mustOpen(const std::string& path) {
    UserStoreOpenResult opened = NewUserStore(path);
    EXPECT_NE(opened.store, nullptr) << opened.error;
    return std::move(opened.store);
}

TEST(UserStore, MissingFileOpensEmptyAndMakesNoFile) {
    TempDirectory dir;
    const std::unique_ptr<UserStore> store = mustOpen(dir.file("var/users.json"));
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->Count(), 0u);
    EXPECT_FALSE(store->Get("admin").has_value());
    // Opening a missing file creates neither the file nor its directory.
    EXPECT_FALSE(std::filesystem::exists(dir.file("var")));
}

TEST(UserStore, AddWritesAccountsInNameOrder) {
    TempDirectory dir;
    const std::string path = dir.file("var/users.json");
    const std::unique_ptr<UserStore> store = mustOpen(path);
    ASSERT_NE(store, nullptr);
    ASSERT_EQ(store->Add(account("zoe")).outcome, UserAddResult::Outcome::Added);
    // An empty password hash is accepted and written as "" instead of being left out.
    ASSERT_EQ(store->Add(account("Bob", "")).outcome, UserAddResult::Outcome::Added);
    EXPECT_EQ(store->Count(), 2u);
    // Accounts are keyed by username and written in byte order, so uppercase 'Bob' comes before
    // 'zoe' whatever the insertion order; the layout has two-space indentation and no final
    // newline.
    EXPECT_EQ(readText(path), std::optional<std::string>(R"({
  "users": {
    "Bob": {
      "username": "Bob",
      "password_hash": "",
      "created_at": "2024-03-05T14:07:09.25+08:00"
    },
    "zoe": {
      "username": "zoe",
      "password_hash": "$2a$10$N9qo8uLOickgx2ZMRZoMyeIjZAgcfl7p92ldGxad68LJZdL17lhWy",
      "created_at": "2024-03-05T14:07:09.25+08:00"
    }
  }
})"));
    // Only the owner read and write bits are required; other bits are not checked.
    EXPECT_EQ(permissionBits(path) & 0600, 0600u);

    const std::unique_ptr<UserStore> reopened = mustOpen(path);
    ASSERT_NE(reopened, nullptr);
    const std::optional<User> zoe = reopened->Get("zoe");
    ASSERT_TRUE(zoe.has_value());
    EXPECT_EQ(zoe->PasswordHash, kHash);
    EXPECT_EQ(formatRFC3339Nano(zoe->CreatedAt), "2024-03-05T14:07:09.25+08:00");
}

TEST(UserStore, NullUsersOpensEmptyAndFirstAddWritesObject) {
    TempDirectory dir;
    const std::string path = dir.file("users.json");
    writeText(path, R"({"users": null})");
    const std::unique_ptr<UserStore> store = mustOpen(path);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->Count(), 0u);
    ASSERT_EQ(store->Add(account("alice")).outcome, UserAddResult::Outcome::Added);
    const std::optional<std::string> text = readText(path);
    ASSERT_TRUE(text.has_value());
    // rfind at position 0 checks that the file begins with this text, so the null users value has
    // been replaced by an object holding the new account.
    EXPECT_EQ(text->rfind("{\n  \"users\": {\n    \"alice\": {\n", 0), 0u) << *text;
}

TEST(UserStore, NameLookupIsCaseSensitive) {
    TempDirectory dir;
    const std::unique_ptr<UserStore> store = mustOpen(dir.file("users.json"));
    ASSERT_NE(store, nullptr);
    ASSERT_EQ(store->Add(account("alice")).outcome, UserAddResult::Outcome::Added);
    EXPECT_TRUE(store->Get("alice").has_value());
    EXPECT_FALSE(store->Get("ALICE").has_value());
    EXPECT_FALSE(store->Get("Alice").has_value());
    // 'Alice' and 'alice' are different names, so the second Add succeeds.
    ASSERT_EQ(store->Add(account("Alice")).outcome, UserAddResult::Outcome::Added);
    EXPECT_EQ(store->Count(), 2u);
}

TEST(UserStore, TakenNameChangesNothing) {
    TempDirectory dir;
    const std::string path = dir.file("users.json");
    const std::unique_ptr<UserStore> store = mustOpen(path);
    ASSERT_NE(store, nullptr);
    ASSERT_EQ(store->Add(account("alice")).outcome, UserAddResult::Outcome::Added);
    const std::optional<std::string> before = readText(path);

    // A taken name gives NameTaken, keeps the first account's hash and does not rewrite the file.
    const UserAddResult again = store->Add(account("alice", "$2a$10$other"));
    EXPECT_EQ(again.outcome, UserAddResult::Outcome::NameTaken);
    EXPECT_EQ(store->Get("alice")->PasswordHash, kHash);
    EXPECT_EQ(store->Count(), 1u);
    EXPECT_EQ(readText(path), before);
}

TEST(UserStore, OneOfTwoSimultaneousRegistrationsWins) {
    TempDirectory dir;
    const std::unique_ptr<UserStore> store = mustOpen(dir.file("users.json"));
    ASSERT_NE(store, nullptr);
    std::atomic<int> added = 0;
    std::vector<std::thread> registrations;
    // Eight threads register the same name at once and exactly one may report Added, so checking
    // for the name and inserting it cannot interleave between threads.
    for (int i = 0; i < 8; ++i) {
        registrations.emplace_back([&store, &added] {
            if (store->Add(account("same")).outcome == UserAddResult::Outcome::Added) {
                ++added;
            }
        });
    }
    for (std::thread& registration : registrations) {
        registration.join();
    }
    EXPECT_EQ(added.load(), 1);
    EXPECT_EQ(store->Count(), 1u);
}

TEST(UserStore, FailedSaveKeepsAccountInMemory) {
    TempDirectory dir;
    const std::string path = dir.file("users.json");
    const std::unique_ptr<UserStore> store = mustOpen(path);
    ASSERT_NE(store, nullptr);
    // A directory at the temporary path makes the save fail at open.
    std::filesystem::create_directory(path + ".tmp");

    const UserAddResult result = store->Add(account("alice"));
    EXPECT_EQ(result.outcome, UserAddResult::Outcome::SaveFailed);
    EXPECT_EQ(result.error, "open " + path + ".tmp: is a directory");
    EXPECT_TRUE(store->Get("alice").has_value());
    // The account is kept in memory and reported as SaveFailed with the open error, and no users
    // file is created.
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(UserStore, OpensFilesThatHoldNoAccounts) {
    // An empty file, null, an empty object, null entries and unknown keys all open with zero
    // accounts.
    for (const char* text : {"", "null", "{}", R"({"users": {"ghost": null}, "other": 1})"}) {
        TempDirectory dir;
        writeText(dir.file("users.json"), text);
        const std::unique_ptr<UserStore> store = mustOpen(dir.file("users.json"));
        ASSERT_NE(store, nullptr) << text;
        EXPECT_EQ(store->Count(), 0u) << text;
    }
}

TEST(UserStore, RefusesMalformedFiles) {
    // Whitespace alone, truncated JSON, a users value or entry that is not an object, a wrong type
    // for password_hash and a date-only created_at each fail to open with a non-empty error.
    const char* texts[] = {
        "  ",
        R"({"users": )",
        R"({"users": ["alice"]})",
        R"({"users": {"alice": "secret"}})",
        R"({"users": {"alice": {"password_hash": false}}})",
        R"({"users": {"alice": {"created_at": "2024-03-05"}}})",
    };
    for (const char* text : texts) {
        TempDirectory dir;
        writeText(dir.file("users.json"), text);
        const UserStoreOpenResult opened = NewUserStore(dir.file("users.json"));
        EXPECT_EQ(opened.store, nullptr) << text;
        EXPECT_FALSE(opened.error.empty()) << text;
    }
}

}  // namespace
