#pragma once

#include <map>
#include <string>

#include "server/http/http_server.h"

// Dispatch by path alone. A pattern ending in "/" claims its whole subtree, any other pattern
// only its exact path; the longest claim wins.
class Router {
public:
    void handle(const std::string& pattern, Handler handler);
    void serve(Response& res, const Request& req) const;

private:
    const Handler* match(const std::string& path) const;

    std::map<std::string, Handler> patterns_;
};

// The path a request should be redirected to before dispatch: rooted, lexically clean, keeping
// a trailing slash. Equal to the path when it is already clean.
std::string cleanRequestPath(const std::string& path);
