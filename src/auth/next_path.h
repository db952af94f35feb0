#pragma once

#include <string>
#include <string_view>

// Reduces a `next` value to a path on this service, so that a redirect to it never leaves the
// site: "/" for anything that is not a plain absolute path. Never empty.
std::string sanitizeNext(std::string_view value);
// "/oidc/login?next=" with `next` ("/" when empty) escaped as one query component.
std::string oidcLoginURL(std::string_view next);
// The login page's notice for an `error` query value; empty text for none.
std::string loginErrorMessage(std::string_view code);
