#pragma once

#include <string>

#include "platform/time_point.h"

// A local account.
struct User {
    std::string Username;      // as registered; also the key in the store
    std::string PasswordHash;  // bcrypt; empty matches no password
    Time CreatedAt;
};
