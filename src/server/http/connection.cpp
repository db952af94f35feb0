/*
 * Serves one accepted socket with Boost.Beast. A loop reads a request under header-size, body-size
 * and header-time limits, converts it to the server's Request, runs the handler, and writes the
 * Response until keep-alive ends or a step fails. runToCompletion drives each asynchronous Beast
 * call on a private io_context, so stream deadlines fire while the code stays sequential. Limit
 * breaches and malformed input get a status answer before the close, and other read errors close
 * silently. refuseConnection writes a 503 on a socket it never reads.
 */
#include "server/http/connection.h"

#include <chrono>

#include <boost/asio/io_context.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "server/http/form.h"
#include "server/http/request_target.h"
#include "server/http/response_writer.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// This is the time allowed for the whole header block; the body gets no deadline.
constexpr auto kHeaderDeadline = std::chrono::seconds(60);
constexpr size_t kHeaderLimit = 64 * 1024;

// Runs one asynchronous operation to completion on this connection's own io_context, so that
// deadlines work while the code reads as blocking.
template <class Start>
beast::error_code runToCompletion(asio::io_context& ioc, Start start) {
    beast::error_code result;
    // The completion handler only records the error, and run() returns once the operation has
    // finished, including when the stream's expiry ends it.
    start([&result](beast::error_code ec, size_t) { result = ec; });
    // restart() is required because an earlier run() leaves the context stopped.
    ioc.restart();
    ioc.run();
    return result;
}

struct ReadOutcome {
    std::optional<Request> request;
    unsigned refusal = 0;  // status to answer before closing, 0 for a silent close
    std::string message;
    bool keepAlive = false;
};

std::optional<Request> requestFromMessage(http::request<http::string_body>&& message,
                                          const std::string& peer, bool trusted) {
    auto target = parseRequestTarget(message.target());
    // A target that parseRequestTarget rejects turns the request into a 400.
    if (!target) return std::nullopt;
    Request req;
    req.method = std::string(message.method_string());
    req.target = std::string(message.target());
    req.path = std::move(target->path);
    req.rawPath = std::move(target->rawPath);
    req.rawQuery = std::move(target->rawQuery);
    req.targetScheme = std::move(target->scheme);
    for (const auto& field : message) {
        req.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    req.body = std::move(message.body());
    // `peer` is the socket's remote address, and `trusted` marks it as one of the configured
    // proxies.
    req.peerAddress = peer;
    req.fromTrustedGateway = trusted;
    return req;
}

ReadOutcome readRequest(beast::tcp_stream& stream, asio::io_context& ioc, beast::flat_buffer& buffer,
                        const std::string& peer, bool trusted) {
    http::request_parser<http::string_body> parser;
    parser.header_limit(kHeaderLimit);
    // The form body limit caps every request body.
    parser.body_limit(kMaxFormBody);

    stream.expires_after(kHeaderDeadline);
    auto ec = runToCompletion(ioc, [&](auto handler) {
        http::async_read_header(stream, buffer, parser, handler);
    });
    if (!ec) {
        // Bodies may take as long as the client needs.
        stream.expires_never();
        // A client that sent Expect: 100-continue waits for this interim answer before sending its
        // body, so it is written synchronously before the body is read.
        if (equalsIgnoreCase(parser.get()[http::field::expect], "100-continue")) {
            http::response<http::empty_body> goOn{http::status::continue_, 11};
            http::write(stream.socket(), goOn, ec);
        }
    }
    if (!ec) {
        ec = runToCompletion(ioc, [&](auto handler) { http::async_read(stream, buffer, parser, handler); });
    }
    // Header and body limit breaches get their own statuses before the close.
    if (ec == http::error::header_limit) return {std::nullopt, 431, "request header too large"};
    if (ec == http::error::body_limit) return {std::nullopt, 413, "request body too large"};
    // Other errors in Beast's HTTP category mean bad input and get a 400. end_of_stream and
    // partial_message mean the client closed before or during a request, and they close silently.
    const bool malformed = ec && ec.category() == beast::error_code(http::error::bad_target).category() &&
                           ec != http::error::end_of_stream && ec != http::error::partial_message;
    if (malformed) {
        return {std::nullopt, 400, "bad request"};
    }
    // Timeouts, resets and other errors end the connection without an answer.
    if (ec) return {};

    // keep_alive is read before release() hands the message over.
    bool keepAlive = parser.get().keep_alive();
    auto request = requestFromMessage(parser.release(), peer, trusted);
    if (!request) return {std::nullopt, 400, "bad request"};
    return {std::move(request), 0, {}, keepAlive};
}

}  // namespace

void serveConnection(tcp protocol, int fd, const Handler& handler,
                     const TrustedProxies& trustedProxies) {
    asio::io_context ioc;
    beast::tcp_stream stream(ioc);
    beast::error_code ec;
    stream.socket().assign(protocol, fd, ec);
    if (ec) return;
    // Headers and body leave in separate writes; without this, Nagle's algorithm holds the body
    // back until the client's delayed acknowledgement of the headers (tens of milliseconds).
    stream.socket().set_option(tcp::no_delay(true), ec);
    auto remote = stream.socket().remote_endpoint(ec);
    if (ec) return;
    const std::string peer = remote.address().to_string();
    const bool trusted = trustedProxies.contains(remote.address());

    // One buffer serves every request, so bytes read past one message stay for the next.
    beast::flat_buffer buffer;
    while (true) {
        ReadOutcome outcome = readRequest(stream, ioc, buffer, peer, trusted);
        if (!outcome.request) {
            if (outcome.refusal != 0) {
                Response res;
                httpError(res, outcome.refusal, outcome.message);
                writeResponse(stream.socket(), res, false, false);
            }
            break;
        }
        const Request& req = *outcome.request;
        bool keepAlive = outcome.keepAlive;
        Response res;
        try {
            handler(res, req);
        } catch (const std::exception&) {
            // Whatever the handler put in `res` is discarded, and the connection closes after the
            // 500.
            res = Response{};
            httpError(res, 500, "internal server error");
            keepAlive = false;
        }
        // HEAD is passed on so the body is left out. A failed write or a request without
        // keep-alive ends the loop.
        if (!writeResponse(stream.socket(), res, req.method == "HEAD", keepAlive) || !keepAlive) break;
    }
    // The half-close signals that no more data follows before the socket is closed with the
    // stream.
    stream.socket().shutdown(tcp::socket::shutdown_send, ec);
}

void refuseConnection(tcp protocol, int fd) {
    asio::io_context ioc;
    tcp::socket socket(ioc);
    beast::error_code ec;
    socket.assign(protocol, fd, ec);
    if (ec) return;
    Response res;
    httpError(res, 503, "too many connections");
    writeResponse(socket, res, false, false);
    socket.shutdown(tcp::socket::shutdown_send, ec);
}
