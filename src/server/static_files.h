#pragma once

#include <map>
#include <memory>
#include <string>

#include "server/http/file_response.h"

// The embedded web/static folder, each file held in an anonymous in-memory file so that it is
// served like any file on disk: ranges, conditionals and sendfile.
class StaticFiles {
public:
    // nullptr and an error text when the folder is missing or a file cannot be set up.
    static std::unique_ptr<StaticFiles> load(std::string& error);

    // Answers a request under /static/.
    void serve(Response& res, const Request& req) const;

private:
    std::map<std::string, FileAnswer> files_;
    int64_t modTimeUnix_ = 0;
};
