#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/time_point.h"

// Paths of shared items and the values that open requests carry as text.

// "http://" or "https://" at the very start, in lower case.
bool isRemotePath(std::string_view path);
// Where a shared path lies on disk: always under `documentRoot`, whatever form the path takes.
// Empty text when the path leads outside the root; callers treat that as a missing file.
std::string localPath(std::string_view path, std::string_view documentRoot);
// Last element of a path, or of a remote URL's decoded path; "." for empty text, "/" for slashes.
std::string nameFromPath(std::string_view path);

// A count of 1 or more; 0 for empty text; -1 for anything else (0 and negatives included).
int64_t parseExpireHours(std::string_view text);
// A signed 64-bit decimal, or 0 when the text is not one (blanks are not removed).
int64_t parseSize(std::string_view text);
// An RFC 3339 date-time with its offset, or the zero time (blanks are not removed).
Time parseModTime(std::string_view text);
// "1", "true" or "yes", in any case and with blanks around.
bool parseBool(std::string_view text);
// No value for empty (or blank) text, else parseBool.
std::optional<bool> parseOptionalBool(std::string_view text);
