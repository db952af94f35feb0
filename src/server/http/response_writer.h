#pragma once

#include <boost/asio/ip/tcp.hpp>

#include "server/http/response.h"

// Writes the status line and headers, then the body segments (files with sendfile). Returns
// false when the connection can no longer be used: the client went away, or a file ended before
// the length that the headers promised.
bool writeResponse(boost::asio::ip::tcp::socket& socket, const Response& res, bool headRequest,
                   bool keepAlive);
