/*
 * Starts the service. startUp prints the environment, loads settings, opens the share and user
 * stores, loads templates and static files, and creates the cookie secret, exiting with a message
 * at the first failure. main then registers routes and serves HTTP; if listenAndServe returns, its
 * text is reported as fatal.
 */
#include <iostream>
#include <memory>

#include "server/environment_dump.h"
#include "server/server.h"
#include "server/token.h"

namespace {

[[noreturn]] void fatal(const std::string& message) {
    std::cerr << message << std::endl;
    std::exit(1);
}

std::unique_ptr<Server> startUp() {
    printEnvironment(std::cout, processEnvironment());

    std::string error;
    auto settings = loadSettings(error);
    if (!settings) fatal(error);

    auto server = std::make_unique<Server>();
    server->settings = std::move(*settings);

    auto store = NewStore(server->settings.sharesFile());
    if (!store.store) fatal(store.error);
    server->store = std::move(store.store);

    auto users = NewUserStore(server->settings.usersFile());
    if (!users.store) fatal(users.error);
    server->users = std::move(users.store);

    server->templates = TemplateSet::load(error);
    if (!server->templates) fatal("templates: " + error);

    // The secret is drawn fresh at each start and kept only in memory, so session cookies signed
    // by an earlier run stop verifying after a restart.
    auto secret = randomToken(24);
    if (!secret) fatal("random source failed");
    server->cookieSecret = *secret;
    server->localAuth = NewLocalAuth(*secret);

    server->staticFiles = StaticFiles::load(error);
    if (!server->staticFiles) fatal(error);
    return server;
}

}  // namespace

int main() {
    std::unique_ptr<Server> server = startUp();
    Router router;
    server->registerRoutes(router);

    HttpServerOptions options{server->settings.listen, server->settings.maxConnections,
                              server->settings.trustedProxies};
    // The handler captures router by reference. It stays valid because listenAndServe runs for the
    // rest of main.
    HttpServer http(std::move(options), [&router](Response& res, const Request& req) { router.serve(res, req); });
    std::cout << "listening on " << server->settings.listen << std::endl;
    fatal(http.listenAndServe());
}
