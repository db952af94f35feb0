// sources: shares/share_path.cpp platform/clean_path.cpp platform/ascii_text.cpp platform/time_point.cpp
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

#include "platform/clean_path.h"
#include "shares/share_path.h"

namespace {

// The service's root is always an absolute, clean path.
std::string pickRoot(FuzzedDataProvider& input) {
    // Three roots are fixed, and the fourth is random bytes given a leading slash and passed
    // through cleanPath.
    switch (input.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: return "/";
        case 1: return "/oxaapp";
        case 2: return "/srv/share/files";
        default: return cleanPath("/" + input.ConsumeRandomLengthString(32));
    }
}

bool hasDotSegment(const std::string& path) {
    // The appended slash lets a final segment be caught too; /a/.. becomes /a/../, which contains
    // /../.
    const std::string padded = path + "/";
    return padded.find("/../") != std::string::npos || padded.find("/./") != std::string::npos;
}

void checkLocalPath(const std::string& local, const std::string& root) {
    if (local.empty()) return;
    // An empty result passes. Otherwise the result must equal the root or sit below it. For
    // /srv/share/files the prefix is /srv/share/files/, so /srv/share/filesX fails.
    const std::string prefix = root == "/" ? root : root + "/";
    if (local != root && !local.starts_with(prefix)) std::abort();
    if (hasDotSegment(local)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string root = pickRoot(input);
    const std::string path = input.ConsumeRemainingBytesAsString();

    checkLocalPath(localPath(path, root), root);
    const std::string name = nameFromPath(path);
    // nameFromPath must give a non-empty name for every input, the empty one included.
    if (name.empty()) std::abort();
    // The parse helpers run on the same bytes for crashes only.
    parseExpireHours(path);
    parseSize(path);
    parseModTime(path);
    parseOptionalBool(path);
    return 0;
}
