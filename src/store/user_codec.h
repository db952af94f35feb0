#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "store/user.h"

// Accounts by user name, in byte order as the file lists them.
using UserMap = std::map<std::string, User, std::less<>>;

// The text of users.json.
std::string encodeUsers(const UserMap& users);
// Reads users.json into `users`, keyed as the file keys them; an error text when the text does
// not hold accounts.
std::optional<std::string> decodeUsers(std::string_view text, UserMap& users);
