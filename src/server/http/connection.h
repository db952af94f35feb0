#pragma once

#include <boost/asio/ip/tcp.hpp>

#include "server/http/http_server.h"

// One client connection, on the calling thread: reads requests with limits and deadlines,
// writes answers, and returns when the connection ends.
void serveConnection(boost::asio::ip::tcp protocol, int fd, const Handler& handler,
                     const TrustedProxies& trustedProxies);

// Answers a connection over the cap with 503 and closes it.
void refuseConnection(boost::asio::ip::tcp protocol, int fd);
