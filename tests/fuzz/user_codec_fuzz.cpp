// sources: store/user_codec.cpp store/json_record.cpp platform/json_writer.cpp platform/time_point.cpp
// seed: {"users":{"alice":{"username":"alice","password_hash":"$2a$10$abc","created_at":"2024-03-05T14:07:09.25+08:00"},"bob":null}}
// seed: {"users":{"\u00e9\u003c":{"username":"x","created_at":"0001-01-01T00:00:00-00:01"}}}
#include <cstdlib>
#include <string_view>

#include "store/user_codec.h"

namespace {

bool sameUsers(const UserMap& a, const UserMap& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        // Compares keys and every field in map order, with the creation time's offset checked
        // separately. std::equal over both ranges also demands equal sizes.
        return x.first == y.first && x.second.Username == y.second.Username &&
               x.second.PasswordHash == y.second.PasswordHash && x.second.CreatedAt == y.second.CreatedAt &&
               x.second.CreatedAt.offsetSeconds == y.second.CreatedAt.offsetSeconds;
    });
}

// Bytes that are not UTF-8 are written as U+FFFD, so only valid text keeps its bytes.
bool allValidUTF8(const std::string& written) {
    return written.find("\\ufffd") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    UserMap users;
    // Only text that decodes is checked.
    if (decodeUsers(text, users)) return 0;

    const std::string written = encodeUsers(users);
    UserMap reread;
    // What the encoder writes must always decode.
    if (decodeUsers(written, reread)) std::abort();
    const std::string rewritten = encodeUsers(reread);
    // With no replacement characters, one round trip must give back the same accounts and
    // byte-identical text.
    if (allValidUTF8(written)) {
        if (!sameUsers(users, reread) || rewritten != written) std::abort();
        return 0;
    }
    // With replacement characters, the first write has already altered bytes. Stability is
    // required only from then on: decoding rewritten must give the same accounts, and encoding
    // them must give the same text again.
    UserMap settled;
    if (decodeUsers(rewritten, settled) || !sameUsers(reread, settled) || encodeUsers(settled) != rewritten) {
        std::abort();
    }
    return 0;
}
