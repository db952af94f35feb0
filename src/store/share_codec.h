#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "store/share.h"

// Shares by ID; std::map keeps the IDs in byte order, the order the file lists them in.
using ShareMap = std::map<std::string, Share, std::less<>>;

// The text of shares.json.
std::string encodeShares(const ShareMap& shares);
// Reads shares.json into `shares`, keyed as the file keys them; an error text when the text
// does not hold shares.
std::optional<std::string> decodeShares(std::string_view text, ShareMap& shares);
