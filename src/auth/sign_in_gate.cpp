/*
 * Gates handlers on sign-in. A user id header on a request from a trusted gateway passes, and so
 * does a valid local session; anything else is redirected to the login page.
 */
#include "platform/ascii_text.h"
#include "server/http/form.h"
#include "server/server.h"

bool Server::isAuthenticated(const Request& req) const {
    if (req.fromTrustedGateway && !trimSpace(req.headerValue("X-VD-User-ID")).empty()) return true;
    return localAuth.sessionFromRequest(req).has_value();
}

Handler Server::requireAuth(Handler next) const {
    return [this, next = std::move(next)](Response& res, const Request& req) {
        if (isAuthenticated(req)) {
            next(res, req);
            return;
        }
        // Drops a cookie that failed to verify and passes the path and query as next, so sign-in
        // returns here.
        localAuth.clearSessionCookie(res, req);
        std::string target = req.rawPath;
        if (!req.rawQuery.empty()) target += "?" + req.rawQuery;
        redirect(res, 303, "/login?next=" + escapeQueryComponent(target));
    };
}
