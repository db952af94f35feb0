#pragma once

#include <string>
#include <string_view>

// "open /x/var/shares.json: permission denied": the operation, the path and the system's reason
// for `code` (an errno value), in lower case.
std::string systemError(std::string_view operation, const std::string& path, int code);
