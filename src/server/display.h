#pragma once

#include <cstdint>
#include <string>

#include "platform/time_point.h"

// Byte counts for people: "0 B", "1023 B", "1.5 KB", "1024.0 TB".
std::string humanBytes(int64_t n);
// "2024-03-05 14:07:09" in the value's own zone; "-" for the zero time.
std::string formatTime(const Time& t);
