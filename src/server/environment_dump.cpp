/*
 * Prints NAME=value entries in sorted order, replacing a value with a fixed mask when the
 * upper-cased name contains a secret-like word. processEnvironment collects the process
 * environment as such entries for printEnvironment to print.
 */
#include "server/environment_dump.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace {

constexpr std::string_view kMask = "********";

// The match ignores case and looks for each word anywhere in the name, so db_password and API_KEYS
// are both masked.
bool carriesSecret(std::string_view name) {
    std::string upper(name);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    static constexpr std::array<std::string_view, 4> kMarks{"SECRET", "PASSWORD", "TOKEN", "KEY"};
    return std::any_of(kMarks.begin(), kMarks.end(),
                       [&](std::string_view mark) { return upper.find(mark) != std::string::npos; });
}

}  // namespace

void printEnvironment(std::ostream& out, std::vector<std::string> entries) {
    // `entries` arrives by value, so sorting it here never reorders the caller's vector.
    std::sort(entries.begin(), entries.end());
    out << "environment variables:\n";
    for (const auto& entry : entries) {
        size_t eq = entry.find('=');
        std::string_view name = std::string_view(entry).substr(0, eq);
        // An entry without '=' has no value to hide and is printed whole.
        if (eq != std::string::npos && carriesSecret(name)) {
            out << name << '=' << kMask << '\n';
        } else {
            out << entry << '\n';
        }
    }
    out.flush();
}

std::vector<std::string> processEnvironment() {
    std::vector<std::string> entries;
    // `environ` ends with a null pointer, which stops the loop.
    for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
    return entries;
}
