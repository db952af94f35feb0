#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "server/http/request.h"

// An open file shared by every segment that sends from it; closed with the last one.
class OpenFile {
public:
    explicit OpenFile(int fd) : fd_(fd) {}
    ~OpenFile();
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// A stretch of an open file, sent with sendfile.
struct FileSegment {
    std::shared_ptr<OpenFile> file;
    uint64_t offset = 0;
    uint64_t length = 0;
};

// The body goes out as a sequence of literal bytes and file stretches, so that a whole file, one
// range or a multipart answer all stream from disk without being read into memory.
using BodySegment = std::variant<std::string, FileSegment>;

struct Response {
    unsigned status = 200;
    HeaderList headers;
    std::vector<BodySegment> body;

    // Replaces every field of that name.
    void setHeader(std::string_view name, std::string value);
    // Adds one more field, keeping earlier ones of the same name (Set-Cookie).
    void addHeader(std::string_view name, std::string value);
    void removeHeader(std::string_view name);
    std::string headerValue(std::string_view name) const;

    void write(std::string_view bytes);
    void sendFile(FileSegment segment);
    uint64_t bodyLength() const;
};

// The plain-text error reply: status, text/plain, nosniff, message and one line feed.
void httpError(Response& res, unsigned status, std::string_view message);
// 405 with an empty body.
void methodNotAllowed(Response& res);
// A redirect with the given status and Location.
void redirect(Response& res, unsigned status, std::string location);
