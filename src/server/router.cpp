/*
 * Routes by the decoded path. It first sends a 301 to the cleaned path, then a 301 from "/s" to
 * "/s/" when only the subtree exists, then dispatches to the exact or longest subtree pattern, and
 * otherwise answers 404. Redirects carry the raw query unchanged.
 */
#include "server/router.h"

#include "platform/clean_path.h"
#include "server/http/form.h"

namespace {

std::string withQuery(const std::string& path, const Request& req) {
    std::string location = escapePath(path);
    if (!req.rawQuery.empty()) location += "?" + req.rawQuery;
    return location;
}

}  // namespace

std::string cleanRequestPath(const std::string& path) {
    if (path.empty()) return "/";
    std::string rooted = path.front() == '/' ? path : "/" + path;
    std::string clean = cleanPath(rooted);
    // A trailing slash in the request is restored after cleaning unless the result is the root, so
    // "/" never becomes "//".
    if (rooted.back() == '/' && clean != "/") clean += '/';
    return clean;
}

void Router::handle(const std::string& pattern, Handler handler) {
    patterns_[pattern] = std::move(handler);
}

const Handler* Router::match(const std::string& path) const {
    // An exact pattern beats any subtree; with "/" and "/static/" registered, "/static/a.css" goes
    // to the longer "/static/".
    if (auto exact = patterns_.find(path); exact != patterns_.end()) return &exact->second;
    const Handler* best = nullptr;
    size_t bestLength = 0;
    for (const auto& [pattern, handler] : patterns_) {
        if (pattern.back() == '/' && pattern.size() > bestLength && path.starts_with(pattern)) {
            best = &handler;
            bestLength = pattern.size();
        }
    }
    return best;
}

void Router::serve(Response& res, const Request& req) const {
    std::string clean = cleanRequestPath(req.path);
    if (clean != req.path) {
        redirect(res, 301, withQuery(clean, req));
        return;
    }
    // "/s" when only the subtree "/s/" exists: send the client to the subtree.
    if (!patterns_.contains(req.path) && patterns_.contains(req.path + "/")) {
        redirect(res, 301, withQuery(req.path + "/", req));
        return;
    }
    if (const Handler* handler = match(req.path)) {
        (*handler)(res, req);
        return;
    }
    httpError(res, 404, "404 page not found");
}
