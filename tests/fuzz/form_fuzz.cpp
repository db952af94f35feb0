// sources: server/http/form.cpp server/http/request.cpp platform/ascii_text.cpp
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

#include "server/http/form.h"

namespace {

// A decoded value escaped again must decode to itself.
void checkRoundTrip(const QueryValues& values) {
    std::string encoded;
    for (const auto& [key, value] : values) {
        if (!encoded.empty()) encoded += '&';
        // Pairs are joined with = and & in iteration order. Escaping must cover &, = and % inside
        // keys and values, or the reparse splits the text differently.
        encoded += escapeQueryComponent(key) + "=" + escapeQueryComponent(value);
    }
    const std::optional<QueryValues> again = parseQuery(encoded);
    if (!again || *again != values) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    Request req;
    // The header name is given in two cases so that the lookup's case handling gets exercised.
    req.method = input.PickValueInArray({"GET", "POST", "PUT", "PATCH", "DELETE"});
    req.headers.emplace_back(input.ConsumeBool() ? "Content-Type" : "content-type",
                             input.ConsumeRandomLengthString(64));
    req.rawQuery = input.ConsumeRandomLengthString(1024);
    req.body = input.ConsumeRemainingBytesAsString();

    if (const std::optional<QueryValues> query = parseQuery(req.rawQuery)) checkRoundTrip(*query);
    const FormResult result = parseForm(req);
    // Exactly one of form and error must be set.
    if (result.form.has_value() != result.error.empty()) std::abort();
    // value and queryValues run for crashes only; their results are not checked.
    if (result.form) result.form->value("path");
    queryValues(req);
    return 0;
}
