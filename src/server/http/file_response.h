#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "server/http/request.h"
#include "server/http/response.h"

// What a handler knows about a file it wants to answer with; serveFile does the rest.
struct FileAnswer {
    std::shared_ptr<OpenFile> file;
    uint64_t size = 0;
    int64_t modTimeUnix = 0;   // 0 when unknown: no Last-Modified, no date preconditions
    std::string name;          // the extension picks the content type
    std::string contentType;   // wins over name and sniffing when set
};

// Answers with the file: preconditions first (304, 412), then the Range header (206 with one
// or several ranges, 416), else the whole file. Handles HEAD. The bytes go out with sendfile.
void serveFile(Response& res, const Request& req, const FileAnswer& answer);
