#pragma once

#include <string>
#include <string_view>

// The home page's search: the query, lowered, is part of the lowered name, path or ID of a
// share. The empty query matches everything.
bool matchShareQuery(std::string_view name, std::string_view path, std::string_view id,
                     std::string_view query);

// Each character mapped by the simple Unicode lower-case mapping; bytes that are not UTF-8 stay.
std::string lowerUnicode(std::string_view text);
