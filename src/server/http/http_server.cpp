/*
 * Turns a "host:port" setting into a listening socket, then accepts connections on the calling
 * thread and hands each descriptor to a detached thread of its own. A shared atomic count of open
 * connections rises as each thread starts and falls as it ends, and threads beyond the configured
 * cap refuse their connection instead of serving it. listenAndServe returns only when the address
 * or the bind fails; accept and thread-creation failures are absorbed.
 */
#include "server/http/http_server.h"

#include <charconv>
#include <chrono>
#include <system_error>
#include <thread>

#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "server/http/connection.h"

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// "0.0.0.0:13335" or "[::]:13335".
std::optional<tcp::endpoint> parseListenAddress(const std::string& text) {
    // The last colon splits host from port, so "[::]:13335" keeps the inner colons of the IPv6
    // literal in the host.
    size_t colon = text.rfind(':');
    if (colon == std::string::npos) return std::nullopt;
    std::string host = text.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (host.empty()) host = "0.0.0.0";
    unsigned short port = 0;
    const char* first = text.data() + colon + 1;
    const char* last = text.data() + text.size();
    // The port must be all digits and fit an unsigned short: "70000" overflows and "80x" leaves
    // end short of last, so both are refused.
    auto [end, err] = std::from_chars(first, last, port);
    if (err != std::errc() || end != last) return std::nullopt;
    boost::system::error_code ec;
    auto address = asio::ip::make_address(host, ec);
    if (ec) return std::nullopt;
    return tcp::endpoint(address, port);
}

}  // namespace

HttpServer::HttpServer(HttpServerOptions options, Handler handler)
    : options_(std::move(options)), handler_(std::move(handler)) {}

std::string HttpServer::listenAndServe() {
    auto endpoint = parseListenAddress(options_.listen);
    if (!endpoint) return "invalid listen address \"" + options_.listen + "\"";
    asio::io_context ioc;
    tcp::acceptor acceptor(ioc);
    boost::system::error_code ec;
    acceptor.open(endpoint->protocol(), ec);
    // Each step runs only when the one before succeeded, so ec carries the first failure into the
    // single error message.
    if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor.bind(*endpoint, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) return "listen tcp " + options_.listen + ": " + ec.message();

    while (true) {
        tcp::socket socket(ioc);
        acceptor.accept(socket, ec);
        if (ec) {
            // A connection reset before accept, or descriptors exhausted for a moment.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        // The descriptor is taken out of the socket so that the socket's destructor at the end of
        // this iteration does not close it; the new thread owns it from here.
        int fd = socket.release(ec);
        if (ec) continue;
        try {
            std::thread([this, protocol = endpoint->protocol(), fd] { serveConnection(protocol, fd); }).detach();
        } catch (const std::system_error&) {
            // No thread to spare: drop this connection, keep accepting.
            ::close(fd);
        }
    }
}

void HttpServer::serveConnection(tcp protocol, int fd) {
    // fetch_add returns the count before this connection, so with a cap of 256 the 257th
    // concurrent connection is refused.
    if (openConnections_.fetch_add(1) >= options_.maxConnections) {
        refuseConnection(protocol, fd);
    } else {
        try {
            ::serveConnection(protocol, fd, handler_, options_.trustedProxies);
        } catch (const std::exception&) {
            // Outside the handler (reading, writing) nothing is left to answer: the connection
            // is gone with its socket, and the process goes on.
        }
    }
    // Runs on both paths, so a refused connection is also uncounted again.
    openConnections_.fetch_sub(1);
}
