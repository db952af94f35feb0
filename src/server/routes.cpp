/*
 * Registers each path with its handler. bind turns a const member function into a Handler that
 * captures this, and requireAuth wraps the routes that need sign-in. Since "/" is a subtree
 * pattern, it also catches every otherwise unmatched path.
 */
#include "server/server.h"

void Server::registerRoutes(Router& router) {
    auto bind = [this](void (Server::*handler)(Response&, const Request&) const) -> Handler {
        return [this, handler](Response& res, const Request& req) { (this->*handler)(res, req); };
    };
    router.handle("/static/", [this](Response& res, const Request& req) { staticFiles->serve(res, req); });
    router.handle("/", requireAuth(bind(&Server::handleHome)));
    router.handle("/open", requireAuth(bind(&Server::handleOpen)));
    router.handle("/login", bind(&Server::handleLogin));
    router.handle("/register", bind(&Server::handleRegister));
    router.handle("/logout", bind(&Server::handleLogout));
    router.handle("/share/action", requireAuth(bind(&Server::handleShareAction)));
}
