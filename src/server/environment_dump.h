#pragma once

#include <ostream>
#include <string>
#include <vector>

// "environment variables:" and one sorted NAME=value line per entry, secret values masked.
void printEnvironment(std::ostream& out, std::vector<std::string> entries);
// The process environment as NAME=value entries.
std::vector<std::string> processEnvironment();
