// sources: shares/open_request.cpp shares/open_request_json.cpp shares/expiration.cpp shares/share_path.cpp server/http/form.cpp server/http/request.cpp platform/clean_path.cpp platform/ascii_text.cpp platform/time_point.cpp
// seed: {"path":"/docs/a","password":"abc","expire_value":3,"expire_unit":" Days ","name":"n","size":5,"ModTime":"2024-03-05T14:07:09Z","mime":"text/plain","is_dir":true,"allow_download":false}\x01
// seed: {"PATH":"/a","expire_hours":87600,"EXPIRE_UNIT":"months","expire_value":120} trailing\x01
// seed: path=x\&path=%2Fdocs%2Fa+b&password=abc&expire_value=2&expire_unit=months&expire_hours=5&size=-3&mod_time=2024-03-05T14:07:09Z&is_dir=yes&allow_download=0\x00
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

#include "shares/open_request.h"

namespace {

// A fixed moment keeps a run reproducible: 2023-11-14T22:13:20Z.
constexpr Time kNow{1700000000, 0, 0};

// What normalisation lets through is what it promises.
void checkAccepted(const OpenRequest& open) {
    if (open.Path.empty() || open.Password.size() > 6 || !open.AllowDownload) std::abort();
    if (open.ExpireValue < 0 || open.ExpireHours < 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    Request req;
    req.method = "POST";
    const bool json = input.ConsumeBool();
    req.headers.emplace_back("Content-Type",
                             json ? "application/json" : "application/x-www-form-urlencoded");
    if (!json) req.rawQuery = input.ConsumeRandomLengthString(256);
    req.body = input.ConsumeRemainingBytesAsString();

    const OpenRequestResult result = parseOpenRequest(req, kNow);
    if (result.request.has_value() != result.error.empty()) std::abort();
    if (result.request) checkAccepted(*result.request);
    readMetaQuery(req);
    return 0;
}
