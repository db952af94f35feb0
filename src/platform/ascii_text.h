#pragma once

#include <string>
#include <string_view>

// Text with the ASCII white space (space, \t, \n, \v, \f, \r) at both ends removed.
std::string_view trimSpace(std::string_view text);
// ASCII letters lowered; every other byte unchanged.
std::string toLowerASCII(std::string_view text);
