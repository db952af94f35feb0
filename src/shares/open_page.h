#pragma once

#include <string>

#include "platform/time_point.h"
#include "server/http/request.h"
#include "server/templates.h"

// What the open page shows about the item to share.
struct OpenPageData {
    std::string Path;
    std::string Name;
    bool IsDir = false;
    int64_t Size = 0;
    Time ModTime;
    std::string Mime;
    std::string Error;
    bool AllowDownload = true;
};

// The page's data for the path in the request's query (`file`, else `path`), with `message` as
// its notice unless looking the item up finds a problem of its own.
OpenPageData openPageData(const Request& req, const std::string& documentRoot, std::string message);

PageData openPageFields(const OpenPageData& page, const std::string& platformDomain);
