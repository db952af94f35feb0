#pragma once

#include <string>
#include <string_view>

#include "server/http/request.h"

// Where the visitor thinks they are. Proxy headers count only when the connection's peer is a
// trusted gateway (Request::fromTrustedGateway); otherwise the request's own Host and connection
// decide.
std::string forwardedParam(std::string_view headerValue, std::string_view key);
std::string forwardedProto(const Request& req);
std::string forwardedHost(const Request& req);
std::string baseURL(const Request& req);
std::string requestHost(const Request& req);
bool isMorlaRequest(const Request& req, std::string_view platformDomain);
bool isSecureRequest(const Request& req);
