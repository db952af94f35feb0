/*
 * Serializes a Response onto the socket: the header block goes out through the serializer, then
 * each body segment in order, with text sent by a plain write and file stretches by sendfile.
 * headerOf fills in Date and Content-Length when the handler set neither, and bodyForbidden keeps
 * 1xx, 204 and 304 answers free of length and body.
 */
#include "server/http/response_writer.h"

#include <poll.h>
#include <sys/sendfile.h>

#include <cerrno>
#include <ctime>

#include <boost/asio/write.hpp>
#include <boost/beast/http.hpp>

#include "platform/time_point.h"

namespace asio = boost::asio;
namespace http = boost::beast::http;

namespace {

bool bodyForbidden(unsigned status) {
    return (status >= 100 && status < 200) || status == 204 || status == 304;
}

http::response<http::empty_body> headerOf(const Response& res, bool keepAlive) {
    // 11 is HTTP/1.1 in the library's version numbering.
    http::response<http::empty_body> head{static_cast<http::status>(res.status), 11};
    for (const auto& [name, value] : res.headers) head.insert(name, value);
    if (head.find(http::field::date) == head.end()) {
        head.set(http::field::date, formatHTTPDate(std::time(nullptr)));
    }
    if (!bodyForbidden(res.status) && head.find(http::field::content_length) == head.end()) {
        // The length is the sum of every segment, which matches what the loop below sends as long
        // as each file still holds its stretch.
        head.set(http::field::content_length, std::to_string(res.bodyLength()));
    }
    head.keep_alive(keepAlive);
    return head;
}

bool waitWritable(int fd) {
    pollfd p{fd, POLLOUT, 0};
    while (::poll(&p, 1, -1) < 0) {
        if (errno != EINTR) return false;
    }
    // poll can report readiness together with an error or hang-up; either one counts as a dead
    // socket.
    return (p.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0;
}

// The socket may be in non-blocking mode (the reads use deadlines), so a full send buffer
// means waiting, never giving up: downloads have no time limit.
bool sendFileSegment(int socketFd, const FileSegment& segment) {
    off_t offset = static_cast<off_t>(segment.offset);
    uint64_t left = segment.length;
    while (left > 0) {
        // Each call sends at most 1 GiB, so a 3 GiB stretch takes at least three calls; sendfile
        // advances offset itself.
        size_t chunk = left > (1u << 30) ? (1u << 30) : static_cast<size_t>(left);
        ssize_t sent = ::sendfile(socketFd, segment.file->fd(), &offset, chunk);
        if (sent < 0) {
            if (errno == EINTR) continue;
            if ((errno == EAGAIN || errno == EWOULDBLOCK) && waitWritable(socketFd)) continue;
            return false;
        }
        if (sent == 0) return false;  // the file shrank under us
        left -= static_cast<uint64_t>(sent);
    }
    return true;
}

}  // namespace

bool writeResponse(asio::ip::tcp::socket& socket, const Response& res, bool headRequest,
                   bool keepAlive) {
    auto head = headerOf(res, keepAlive);
    http::response_serializer<http::empty_body> serializer{head};
    boost::system::error_code ec;
    http::write_header(socket, serializer, ec);
    if (ec) return false;
    // A HEAD answer keeps the Content-Length from headerOf but sends no body.
    if (headRequest || bodyForbidden(res.status)) return true;
    for (const auto& segment : res.body) {
        if (const auto* text = std::get_if<std::string>(&segment)) {
            asio::write(socket, asio::buffer(*text), ec);
            if (ec) return false;
        } else if (!sendFileSegment(socket.native_handle(), std::get<FileSegment>(segment))) {
            return false;
        }
    }
    return true;
}
