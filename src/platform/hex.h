#pragma once

#include <string>
#include <string_view>

// Two lowercase hex digits per byte, high four bits first.
std::string hexLower(std::string_view bytes);
