#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include <boost/asio/ip/tcp.hpp>

#include "server/http/request.h"
#include "server/http/response.h"
#include "server/trusted_proxies.h"

using Handler = std::function<void(Response&, const Request&)>;

struct HttpServerOptions {
    std::string listen;  // "host:port"
    size_t maxConnections = 256;
    TrustedProxies trustedProxies;
};

// Accepts connections and serves each on a thread of its own: read a request, hand it to the
// handler, write the answer, and go on while the client keeps the connection alive.
class HttpServer {
public:
    HttpServer(HttpServerOptions options, Handler handler);

    // Blocks while serving; returns the error text when listening fails.
    std::string listenAndServe();

private:
    void serveConnection(boost::asio::ip::tcp protocol, int fd);

    HttpServerOptions options_;
    Handler handler_;
    std::atomic<size_t> openConnections_{0};
};
