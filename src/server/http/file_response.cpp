/*
 * Answers a request with an open file's bytes, choosing the status from conditional headers and
 * the Range header. serveFile fixes Content-Type and Last-Modified first, and then
 * checkPreconditions may end the answer with 304 or 412. Otherwise answerRanges uses If-Range and
 * parseRange to pick the whole file, one range, several ranges as multipart/byteranges, or 416.
 * Bodies are queued on the Response as file slices through sendFile, with multipart framing text
 * added through write.
 */
#include "server/http/file_response.h"

#include "platform/media_type.h"
#include "platform/time_point.h"
#include "server/http/byte_range.h"
#include "server/http/conditional.h"

namespace {

void answerNotModified(Response& res) {
    // A 304 carries no body, so the type and length headers go too.
    res.removeHeader("Content-Type");
    res.removeHeader("Content-Length");
    res.status = 304;
    res.body.clear();
}

void answerWhole(Response& res, const FileAnswer& answer) {
    res.status = 200;
    res.sendFile({answer.file, 0, answer.size});
}

void answerOneRange(Response& res, const FileAnswer& answer, const ByteRange& range) {
    res.status = 206;
    res.setHeader("Content-Range", contentRange(range, answer.size));
    res.sendFile({answer.file, range.start, range.length});
}

// Several ranges go out as multipart/byteranges: part headers as text, part bodies from disk.
void answerManyRanges(Response& res, const FileAnswer& answer, const std::vector<ByteRange>& ranges,
                      const std::string& contentType) {
    // Without a boundary no multipart body can be built, so the whole file goes out as 200.
    auto boundary = multipartBoundary();
    if (!boundary) {
        answerWhole(res, answer);
        return;
    }
    res.status = 206;
    res.setHeader("Content-Type", "multipart/byteranges; boundary=" + *boundary);
    bool first = true;
    for (const auto& range : ranges) {
        // Each part is its header text followed by its file slice, and only the first header lacks
        // the leading CRLF.
        res.write(multipartPartHeader(*boundary, contentType, range, answer.size, first));
        res.sendFile({answer.file, range.start, range.length});
        first = false;
    }
    res.write(multipartClosing(*boundary));
}

void answerRanges(Response& res, const Request& req, const FileAnswer& answer,
                  const std::string& contentType) {
    std::string header = req.headerValue("Range");
    if (header.empty() || !rangeAllowedByIfRange(req, answer.modTimeUnix)) {
        answerWhole(res, answer);
        return;
    }
    RangeResult ranges = parseRange(header, answer.size);
    switch (ranges.outcome) {
        case RangeOutcome::Partial:
            // A single range goes out bare with Content-Range, not as multipart.
            if (ranges.ranges.size() == 1) {
                answerOneRange(res, answer, ranges.ranges.front());
            } else {
                answerManyRanges(res, answer, ranges.ranges, contentType);
            }
            return;
        case RangeOutcome::Unsatisfiable:
            res.setHeader("Content-Range", unsatisfiedContentRange(answer.size));
            httpError(res, 416, "invalid range: failed to overlap");
            return;
        case RangeOutcome::Whole:
        // A malformed header is ignored like a missing one.
        case RangeOutcome::Malformed:
            answerWhole(res, answer);
            return;
    }
}

}  // namespace

void serveFile(Response& res, const Request& req, const FileAnswer& answer) {
    std::string contentType = answer.contentType;
    // The type comes from the answer first, then from one the handler already set, then from a
    // guess based on the name and the open file.
    if (contentType.empty()) contentType = res.headerValue("Content-Type");
    if (contentType.empty()) contentType = contentTypeForFile(answer.name, answer.file->fd());
    res.setHeader("Content-Type", contentType);
    // A zero or negative time sends no Last-Modified.
    if (answer.modTimeUnix > 0) res.setHeader("Last-Modified", formatHTTPDate(answer.modTimeUnix));

    switch (checkPreconditions(req, answer.modTimeUnix)) {
        case Precondition::NotModified:
            answerNotModified(res);
            return;
        case Precondition::Failed:
            res.status = 412;
            res.body.clear();
            return;
        case Precondition::Proceed:
            break;
    }
    // Only answers that pass the preconditions advertise Accept-Ranges.
    res.setHeader("Accept-Ranges", "bytes");
    answerRanges(res, req, answer, contentType);
}
