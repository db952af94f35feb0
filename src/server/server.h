#pragma once

#include <memory>
#include <string>

#include "auth/local_auth.h"
#include "server/http/http_server.h"
#include "server/router.h"
#include "server/settings.h"
#include "server/static_files.h"
#include "server/templates.h"
#include "store/share_store.h"
#include "store/user_store.h"

// The one record every handler works on, made at start and never replaced. What changes while
// the program runs lives behind the locks of the objects it points to.
class Server {
public:
    Settings settings;
    std::unique_ptr<Store> store;
    std::unique_ptr<UserStore> users;
    std::unique_ptr<TemplateSet> templates;
    std::string cookieSecret;
    LocalAuth localAuth;
    std::unique_ptr<StaticFiles> staticFiles;

    void registerRoutes(Router& router);

    // Sign-in gate.
    bool isAuthenticated(const Request& req) const;
    Handler requireAuth(Handler next) const;

    // Owner routes.
    void handleHome(Response& res, const Request& req) const;
    void handleOpen(Response& res, const Request& req) const;
    void handleShareAction(Response& res, const Request& req) const;

    // Sign-in routes.
    void handleLogin(Response& res, const Request& req) const;
    void handleRegister(Response& res, const Request& req) const;
    void handleLogout(Response& res, const Request& req) const;

private:
    void handleOpenPage(Response& res, const Request& req, std::string message) const;
    void createShare(Response& res, const Request& req) const;
    void renderLoginPage(Response& res, const Request& req, const std::string& next,
                         const std::string& error, const std::string& formError) const;
    void renderRegisterPage(Response& res, const std::string& next, const std::string& error) const;
    void registerAccount(Response& res, const Request& req) const;
    void signIn(Response& res, const Request& req) const;
};
