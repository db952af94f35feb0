/*
 * Exercises the JSON-backed share store. NewStore reads the file into memory, and Add, Update and
 * Remove change the in-memory records, then rewrite the whole file through a temporary file beside
 * it. The tests pin the exact bytes written, which files open and which are refused, the error
 * text for failed saves, and that concurrent callers all land. TempDirectory gives each test its
 * own folder, and readText, writeText and permissionBits inspect the files in it.
 */
#include "store/share_store.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <thread>

#include "store/share_password.h"
#include "../support/temp_directory.h"

namespace {

// Parses a fixture time and fails the current test if the text is not RFC 3339, returning the zero
// Time so the test can carry on.
Time at(std::string_view rfc3339) {
    const std::optional<Time> t = parseRFC3339(rfc3339);
    EXPECT_TRUE(t.has_value()) << rfc3339;
    return t.value_or(Time{});
}

// Minimal share whose path and name come from the ID; only the creation time varies, which is all
// the ordering tests need.
Share plainShare(std::string id, std::string_view createdAt) {
    Share share;
    share.ID = std::move(id);
    share.Path = "/Documents/" + share.ID;
    share.Name = share.ID;
    share.CreatedAt = at(createdAt);
    share.AllowDownload = true;
    return share;
}

// Every field set, and text that needs escaping.
Share fullShare() {
    Share share;
    share.ID = "0a1b2c3d4e5f60718293";
    share.Path = "/Documents/report.pdf";
    share.Name = "Q1 <draft> & notes.pdf";
    share.Size = 1536;
    share.ModTime = at("2024-03-05T14:07:09+08:00");
    share.Mime = "application/pdf";
    // Nine fraction digits and a half second must keep their precision and offset through a save.
    share.CreatedAt = at("2024-03-06T09:00:00.123456789+08:00");
    share.ExpiresAt = at("2024-04-06T09:00:00.5+08:00");
    share.PasswordHash = hashPassword("123456");
    share.Disabled = true;
    share.AllowDownload = false;
    return share;
}

// None of the optional fields.
Share bareDirectoryShare() {
    Share share;
    share.ID = "ff00ff00ff00ff00ff00";
    share.Path = "/Documents/photos";
    share.Name = "photos";
    share.IsDir = true;
    share.Mime = "inode/directory";
    share.CreatedAt = at("2024-03-06T10:00:00Z");
    // ZipPath is set here but not on fullShare, so the fixture shows zip_path written for one
    // record and left out of the other.
    share.ZipPath = "/oxaapp/var/zips/ff00.zip";
    return share;
}

// Exact bytes the store writes for the two shares: records keyed and ordered by ID, two-space
// indentation and no final newline. An empty password hash or zip path and an unset expiry or
// download flag are left out. Size, is_dir, disabled and mod_time are written even at zero, with a
// zero mod_time as 0001-01-01T00:00:00Z.
const char* const kFixtureFile = R"({
  "shares": {
    "0a1b2c3d4e5f60718293": {
      "id": "0a1b2c3d4e5f60718293",
      "path": "/Documents/report.pdf",
      "name": "Q1 \u003cdraft\u003e \u0026 notes.pdf",
      "is_dir": false,
      "size": 1536,
      "mod_time": "2024-03-05T14:07:09+08:00",
      "mime": "application/pdf",
      "created_at": "2024-03-06T09:00:00.123456789+08:00",
      "expires_at": "2024-04-06T09:00:00.5+08:00",
      "password_hash": "8d9caeac5a93e26669b2d5ad07f466b4917cbcd35cfb6ac113aeb16e17c32365",
      "disabled": true,
      "allow_download": false
    },
    "ff00ff00ff00ff00ff00": {
      "id": "ff00ff00ff00ff00ff00",
      "path": "/Documents/photos",
      "name": "photos",
      "is_dir": true,
      "size": 0,
      "mod_time": "0001-01-01T00:00:00Z",
      "mime": "inode/directory",
      "created_at": "2024-03-06T10:00:00Z",
      "zip_path": "/oxaapp/var/zips/ff00.zip",
      "disabled": false
    }
  }
})";

// Opens a store and records a test failure with the error text if that fails; callers still check
// for null before use.
std::unique_ptr<Store> mustOpen(const std::string& path) {
    StoreOpenResult opened = NewStore(path);
    EXPECT_NE(opened.store, nullptr) << opened.error;
    return std::move(opened.store);
}

TEST(ShareStore, MissingFileOpensEmptyAndFirstAddCreatesDirectory) {
    TempDirectory dir;
    const std::string path = dir.file("var/shares.json");
    const std::unique_ptr<Store> store = mustOpen(path);
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(store->List().empty());
    // Opening a missing file creates nothing on disk; the directory appears only with the first
    // save.
    EXPECT_FALSE(std::filesystem::exists(dir.file("var")));

    // umask is set to 022 around the Add, then restored, so the expected 0755 directory and 0644
    // file modes do not depend on the environment.
    const mode_t previousMask = umask(022);
    const std::optional<std::string> error = store->Add(plainShare("aa", "2024-01-01T00:00:00Z"));
    umask(previousMask);
    ASSERT_FALSE(error.has_value()) << *error;
    EXPECT_EQ(permissionBits(dir.file("var")), 0755u);
    EXPECT_EQ(permissionBits(path), 0644u);
    // The save goes through path + '.tmp', and no temporary file is left once it succeeds.
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

TEST(ShareStore, SavedFileHasExactLayout) {
    TempDirectory dir;
    const std::string path = dir.file("shares.json");
    const std::unique_ptr<Store> store = mustOpen(path);
    ASSERT_NE(store, nullptr);
    // bareDirectoryShare is added first, yet the fixture lists fullShare's ID first, so records
    // are written in ID order.
    ASSERT_FALSE(store->Add(bareDirectoryShare()).has_value());
    ASSERT_FALSE(store->Add(fullShare()).has_value());
    EXPECT_EQ(readText(path), kFixtureFile);
}

TEST(ShareStore, ReopenedFileKeepsEveryField) {
    TempDirectory dir;
    const std::string path = dir.file("shares.json");
    writeText(path, kFixtureFile);
    const std::unique_ptr<Store> store = mustOpen(path);
    ASSERT_NE(store, nullptr);

    const std::optional<Share> full = store->Get("0a1b2c3d4e5f60718293");
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(full->Name, "Q1 <draft> & notes.pdf");
    EXPECT_EQ(full->Size, 1536);
    EXPECT_EQ(full->ModTime.offsetSeconds, 8 * 3600);
    EXPECT_EQ(full->CreatedAt.nanos, 123456789);
    ASSERT_TRUE(full->ExpiresAt.has_value());
    // Trailing zeros of the fraction are dropped when formatted, so .5 comes back as .5.
    EXPECT_EQ(formatRFC3339Nano(*full->ExpiresAt), "2024-04-06T09:00:00.5+08:00");
    EXPECT_TRUE(full->Disabled);
    EXPECT_EQ(full->AllowDownload, std::optional<bool>(false));

    const std::optional<Share> bare = store->Get("ff00ff00ff00ff00ff00");
    ASSERT_TRUE(bare.has_value());
    EXPECT_TRUE(bare->IsDir);
    EXPECT_TRUE(bare->ModTime.isZero());
    EXPECT_FALSE(bare->ExpiresAt.has_value());
    EXPECT_TRUE(bare->PasswordHash.empty());
    // Keys missing from the file stay missing after loading, so AllowDownload is unset rather than
    // false.
    EXPECT_FALSE(bare->AllowDownload.has_value());

    // Saving what was read writes the same bytes: no key appears or disappears.
    ASSERT_FALSE(store->Remove("not-there").has_value());
    EXPECT_EQ(readText(path), kFixtureFile);
}

TEST(ShareStore, OpensFilesThatHoldNoShares) {
    // Each text opens as an empty store: an empty file, a null document or shares value, an empty
    // object, null entries, and unknown top-level keys.
    const char* texts[] = {
        "",
        "null",
        "{}",
        R"({"shares": null})",
        R"({"shares": {}})",
        R"({"shares": {"abc": null}})",
        R"({"version": 3, "shares": {}, "extra": [1, 2]})",
    };
    for (const char* text : texts) {
        TempDirectory dir;
        writeText(dir.file("shares.json"), text);
        const std::unique_ptr<Store> store = mustOpen(dir.file("shares.json"));
        ASSERT_NE(store, nullptr) << text;
        EXPECT_TRUE(store->List().empty()) << text;
    }
}

TEST(ShareStore, AcceptsOtherSpellingsAndIgnoresUnknownKeys) {
    TempDirectory dir;
    writeText(dir.file("shares.json"),
              R"({"shares":{"x1":{"id":"x1","size":9223372036854775807,"name":"caf\u00e9 \/",)"
              R"("mod_time":"2024-03-05t14:07:09z","created_at":"2024-03-05T14:07:09.000-01:00",)"
              R"("mime":null,"expires_at":null,"colour":"blue"},"x2":null}})");
    const std::unique_ptr<Store> store = mustOpen(dir.file("shares.json"));
    ASSERT_NE(store, nullptr);
    const std::optional<Share> share = store->Get("x1");
    ASSERT_TRUE(share.has_value());
    EXPECT_EQ(share->Size, INT64_MAX);
    EXPECT_EQ(share->Name, "café /");
    EXPECT_EQ(share->Mime, "");
    EXPECT_FALSE(share->ExpiresAt.has_value());
    // The .000 fraction is not printed when formatted, while the -01:00 offset is kept.
    EXPECT_EQ(formatRFC3339Nano(share->CreatedAt), "2024-03-05T14:07:09-01:00");
    EXPECT_EQ(store->List().size(), 1u);
}

TEST(ShareStore, RefusesMalformedFilesAndLeavesThemAlone) {
    // Refused: whitespace alone (although an empty file opens), truncated or trailing JSON,
    // documents or entries that are not objects, wrong value types, sizes that are not int64
    // integers, unparsable or impossible dates, and an empty created_at.
    const char* texts[] = {
        " \n\t ",
        "{\"shares\": {",
        "{} {}",
        "[]",
        "\"shares\"",
        R"({"shares": []})",
        R"({"shares": {"a": 5}})",
        R"({"shares": {"a": {"size": "12"}}})",
        R"({"shares": {"a": {"size": 1.5}}})",
        R"({"shares": {"a": {"size": 1e3}}})",
        R"({"shares": {"a": {"size": 9223372036854775808}}})",
        R"({"shares": {"a": {"is_dir": "true"}}})",
        R"({"shares": {"a": {"allow_download": 1}}})",
        R"({"shares": {"a": {"name": 7}}})",
        R"({"shares": {"a": {"mod_time": "yesterday"}}})",
        R"({"shares": {"a": {"created_at": 1709647629}}})",
        R"({"shares": {"a": {"expires_at": "2024-02-30T00:00:00Z"}}})",
        R"({"shares": {"a": {"created_at": ""}}})",
    };
    for (const char* text : texts) {
        TempDirectory dir;
        const std::string path = dir.file("shares.json");
        writeText(path, text);
        const StoreOpenResult opened = NewStore(path);
        EXPECT_EQ(opened.store, nullptr) << text;
        // The error names the file, and the refused file is left exactly as it was.
        EXPECT_NE(opened.error.find(path), std::string::npos) << opened.error;
        EXPECT_EQ(readText(path), text);
    }
}

TEST(ShareStore, UnreadableFileIsAnError) {
    TempDirectory dir;
    // A directory at the store path cannot be read as a file, and the error takes the form 'read
    // <path>: <reason>'.
    std::filesystem::create_directory(dir.file("shares.json"));
    const StoreOpenResult opened = NewStore(dir.file("shares.json"));
    EXPECT_EQ(opened.store, nullptr);
    EXPECT_EQ(opened.error, "read " + dir.file("shares.json") + ": is a directory");
}

TEST(ShareStore, ShareWithoutAllowDownloadIsWrittenBackWithoutIt) {
    TempDirectory dir;
    const std::string path = dir.file("shares.json");
    // A record without allow_download must keep that key unset through an Update.
    writeText(path, R"({"shares": {"old": {"id": "old", "created_at": "2023-01-01T00:00:00Z"}}})");
    const std::unique_ptr<Store> store = mustOpen(path);
    ASSERT_NE(store, nullptr);
    const std::optional<Share> old = store->Get("old");
    ASSERT_TRUE(old.has_value());
    EXPECT_FALSE(old->AllowDownload.has_value());

    ASSERT_FALSE(store->Update("old", [](Share& s) { s.Disabled = true; }).has_value());
    const std::optional<std::string> text = readText(path);
    ASSERT_TRUE(text.has_value());
    // With allow_download unset, disabled is the record's last key, so a newline follows it
    // directly.
    EXPECT_NE(text->find("\"disabled\": true\n"), std::string::npos) << *text;
    EXPECT_EQ(text->find("allow_download"), std::string::npos) << *text;
}

TEST(ShareStore, ListsNewestFirst) {
    TempDirectory dir;
    const std::unique_ptr<Store> store = mustOpen(dir.file("shares.json"));
    ASSERT_NE(store, nullptr);
    // Ordering compares instants, not text. c is one nanosecond after b. a, at 12:00+03:00, is
    // 09:00 UTC and so older than b, and d is from the year before. The result is c, b, a, d.
    ASSERT_FALSE(store->Add(plainShare("b", "2024-03-01T10:00:00Z")).has_value());
    ASSERT_FALSE(store->Add(plainShare("c", "2024-03-01T10:00:00.000000001Z")).has_value());
    ASSERT_FALSE(store->Add(plainShare("a", "2024-03-01T12:00:00+03:00")).has_value());
    ASSERT_FALSE(store->Add(plainShare("d", "2023-12-31T23:59:59Z")).has_value());

    std::vector<std::string> ids;
    for (const Share& share : store->List()) {
        ids.push_back(share.ID);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"c", "b", "a", "d"}));
}

TEST(ShareStore, AddReplacesShareWithSameID) {
    TempDirectory dir;
    const std::unique_ptr<Store> store = mustOpen(dir.file("shares.json"));
    ASSERT_NE(store, nullptr);
    Share share = plainShare("a", "2024-03-01T10:00:00Z");
    ASSERT_FALSE(store->Add(share).has_value());
    share.Name = "renamed";
    // Adding a share with an existing ID overwrites that record instead of adding a second one.
    ASSERT_FALSE(store->Add(share).has_value());
    EXPECT_EQ(store->List().size(), 1u);
    EXPECT_EQ(store->Get("a")->Name, "renamed");
}

TEST(ShareStore, GetComparesIDsExactly) {
    TempDirectory dir;
    const std::unique_ptr<Store> store = mustOpen(dir.file("shares.json"));
    ASSERT_NE(store, nullptr);
    ASSERT_FALSE(store->Add(plainShare("abc", "2024-03-01T10:00:00Z")).has_value());
    EXPECT_TRUE(store->Get("abc").has_value());
    // IDs are matched byte for byte, with no case folding or trimming.
    EXPECT_FALSE(store->Get("ABC").has_value());
    EXPECT_FALSE(store->Get("abc ").has_value());
    EXPECT_FALSE(store->Get("").has_value());
}

TEST(ShareStore, UpdateAfterRemoveDoesNotBringShareBack) {
    TempDirectory dir;
    const std::string path = dir.file("shares.json");
    const std::unique_ptr<Store> store = mustOpen(path);
    ASSERT_NE(store, nullptr);
    ASSERT_FALSE(store->Add(plainShare("gone", "2024-03-01T10:00:00Z")).has_value());
    ASSERT_FALSE(store->Remove("gone").has_value());
    const std::optional<std::string> afterRemove = readText(path);

    bool changed = false;
    // Update on an ID that is not stored returns no error, never calls the callback and leaves the
    // file untouched.
    const std::optional<std::string> error =
        store->Update("gone", [&changed](Share& s) {
            changed = true;
            s.ZipPath = "/z.zip";
        });
    EXPECT_FALSE(error.has_value());
    EXPECT_FALSE(changed);
    EXPECT_FALSE(store->Get("gone").has_value());
    EXPECT_EQ(readText(path), afterRemove);
    // An empty store is written as an empty shares object in the same layout, with no final
    // newline.
    EXPECT_EQ(afterRemove, std::optional<std::string>("{\n  \"shares\": {}\n}"));
}

TEST(ShareStore, UpdateChangesStoredRecordAndFile) {
    TempDirectory dir;
    const std::string path = dir.file("shares.json");
    const std::unique_ptr<Store> store = mustOpen(path);
    ASSERT_NE(store, nullptr);
    ASSERT_FALSE(store->Add(plainShare("a", "2024-03-01T10:00:00Z")).has_value());
    ASSERT_FALSE(store->Update("a", [](Share& s) { s.ZipPath = "/var/zips/a.zip"; }).has_value());

    EXPECT_EQ(store->Get("a")->ZipPath, "/var/zips/a.zip");
    // A second store opened on the same file sees the change, so Update saved it and did not only
    // change memory.
    const std::unique_ptr<Store> reopened = mustOpen(path);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->Get("a")->ZipPath, "/var/zips/a.zip");
}

TEST(ShareStore, RemoveOfUnknownIDStillSaves) {
    TempDirectory dir;
    const std::string path = dir.file("shares.json");
    const std::unique_ptr<Store> store = mustOpen(path);
    ASSERT_NE(store, nullptr);
    // Remove saves even when the ID is unknown, which here creates the file.
    ASSERT_FALSE(store->Remove("nothing").has_value());
    EXPECT_EQ(readText(path), std::optional<std::string>("{\n  \"shares\": {}\n}"));
}

TEST(ShareStore, FailedSaveKeepsShareInMemoryOnly) {
    TempDirectory dir;
    const std::string directory = dir.file("var");
    const std::string path = directory + "/shares.json";
    const std::unique_ptr<Store> store = mustOpen(path);
    ASSERT_NE(store, nullptr);
    ASSERT_FALSE(store->Add(plainShare("first", "2024-03-01T10:00:00Z")).has_value());
    // makeReadOnly returns false when this user can still write the directory, and then the save
    // cannot be made to fail, so the test is skipped.
    if (!makeReadOnly(directory)) {
        GTEST_SKIP() << "a read-only directory does not stop this user's writes";
    }

    // The new share stays in memory although the save fails, and the file on disk still holds only
    // the earlier share; the error reads 'open <tmp path>: permission denied'.
    const std::optional<std::string> error = store->Add(plainShare("second", "2024-03-02T10:00:00Z"));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, "open " + path + ".tmp: permission denied");
    EXPECT_TRUE(store->Get("second").has_value());
    const std::optional<std::string> text = readText(path);
    ASSERT_TRUE(text.has_value());
    EXPECT_NE(text->find("\"first\""), std::string::npos);
    EXPECT_EQ(text->find("\"second\""), std::string::npos);
}

TEST(ShareStore, FailedSaveReportsBlockedPaths) {
    TempDirectory dir;
    const std::string path = dir.file("shares.json");
    const std::unique_ptr<Store> store = mustOpen(path);
    ASSERT_NE(store, nullptr);
    ASSERT_FALSE(store->Add(plainShare("first", "2024-03-01T10:00:00Z")).has_value());
    // A directory at the temporary path makes the save's open fail.
    std::filesystem::create_directory(path + ".tmp");

    const std::optional<std::string> error = store->Add(plainShare("second", "2024-03-02T10:00:00Z"));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, "open " + path + ".tmp: is a directory");
    EXPECT_TRUE(store->Get("second").has_value());
    const std::optional<std::string> text = readText(path);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->find("\"second\""), std::string::npos);

    // Opened before a file takes the directory's name, since opening a missing store needs no
    // directory; the first Add then fails at mkdir.
    const std::unique_ptr<Store> elsewhere = mustOpen(dir.file("var/shares.json"));
    ASSERT_NE(elsewhere, nullptr);
    writeText(dir.file("var"), "a file where the directory should be");
    EXPECT_EQ(elsewhere->Add(plainShare("a", "2024-03-01T10:00:00Z")),
              std::optional<std::string>("mkdir " + dir.file("var") + ": not a directory"));
}

TEST(ShareStore, ConcurrentWritersAllLand) {
    TempDirectory dir;
    const std::string path = dir.file("shares.json");
    const std::unique_ptr<Store> store = mustOpen(path);
    ASSERT_NE(store, nullptr);
    std::vector<std::thread> writers;
    // Four threads each add, update and list ten distinct IDs with return values ignored. The
    // reopened file must hold all forty with Disabled set, so no save may drop another thread's
    // change.
    for (int w = 0; w < 4; ++w) {
        writers.emplace_back([&store, w] {
            for (int i = 0; i < 10; ++i) {
                const std::string id = std::to_string(w) + "-" + std::to_string(i);
                store->Add(plainShare(id, "2024-03-01T10:00:00Z"));
                store->Update(id, [](Share& s) { s.Disabled = true; });
                store->List();
            }
        });
    }
    for (std::thread& writer : writers) {
        writer.join();
    }
    const std::unique_ptr<Store> reopened = mustOpen(path);
    ASSERT_NE(reopened, nullptr);
    const std::vector<Share> shares = reopened->List();
    EXPECT_EQ(shares.size(), 40u);
    for (const Share& share : shares) {
        EXPECT_TRUE(share.Disabled) << share.ID;
    }
}

}  // namespace
