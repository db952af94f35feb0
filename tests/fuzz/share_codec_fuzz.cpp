// sources: store/share_codec.cpp store/json_record.cpp platform/json_writer.cpp platform/time_point.cpp
// seed: {"shares":{"0123456789abcdef0123":{"id":"0123456789abcdef0123","path":"/docs/a b.txt","name":"a b.txt","is_dir":false,"size":42,"mod_time":"2024-03-05T14:07:09.5+08:00","mime":"text/plain","created_at":"2024-03-05T06:07:09Z","expires_at":"2024-04-05T06:07:09.123456789-05:30","password_hash":"ab","zip_path":"/z.zip","disabled":true,"allow_download":false}}}
// seed: {"shares":{"x":{"id":"x","path":"https://h/a%20b","size":-1,"mod_time":"0001-01-01T00:00:00Z","created_at":"9999-12-31T23:59:59.999999999+23:59","expires_at":null,"allow_download":null},"y":null}}
#include <cstdlib>
#include <string_view>

#include "store/share_codec.h"

namespace {

// The offset is compared apart from ==, so two times count as the same only when their zone
// offsets match too.
bool sameTime(const Time& a, const Time& b) {
    return a == b && a.offsetSeconds == b.offsetSeconds;
}

// Compares every field. Two absent ExpiresAt values count as equal, and expiry times are compared
// only when both are present.
bool sameShare(const Share& a, const Share& b) {
    return a.ID == b.ID && a.Path == b.Path && a.Name == b.Name && a.IsDir == b.IsDir &&
           a.Size == b.Size && sameTime(a.ModTime, b.ModTime) && a.Mime == b.Mime &&
           sameTime(a.CreatedAt, b.CreatedAt) && a.ExpiresAt.has_value() == b.ExpiresAt.has_value() &&
           (!a.ExpiresAt || sameTime(*a.ExpiresAt, *b.ExpiresAt)) && a.PasswordHash == b.PasswordHash &&
           a.ZipPath == b.ZipPath && a.Disabled == b.Disabled && a.AllowDownload == b.AllowDownload;
}

bool sameShares(const ShareMap& a, const ShareMap& b) {
    // std::equal over two ranges also demands equal sizes, with keys matching in order.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.first == y.first && sameShare(x.second, y.second);
    });
}

// Bytes that are not UTF-8 are written as U+FFFD, so only valid text keeps its bytes.
bool allValidUTF8(const std::string& written) {
    // Looks for the escape sequence in the encoder's output, not for raw bytes.
    return written.find("\\ufffd") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ShareMap shares;
    // Input that fails to decode is of no interest; only accepted text is checked.
    if (decodeShares(text, shares)) return 0;

    const std::string written = encodeShares(shares);
    ShareMap reread;
    // Whatever the encoder writes must decode again.
    if (decodeShares(written, reread)) std::abort();
    const std::string rewritten = encodeShares(reread);
    // When nothing was replaced, one round trip must reproduce both the map and the bytes exactly.
    if (allValidUTF8(written)) {
        if (!sameShares(shares, reread) || rewritten != written) std::abort();
        return 0;
    }
    // Otherwise the first write has already replaced bad bytes, so stability is demanded only from
    // the second round on. reread and settled must match, and the text must not change again.
    ShareMap settled;
    if (decodeShares(rewritten, settled) || !sameShares(reread, settled) ||
        encodeShares(settled) != rewritten) {
        std::abort();
    }
    return 0;
}
