/*
 * Builds error text as operation, path, then the errno reason from the generic category with its
 * first letter lowered.
 */
#include "platform/system_error.h"

#include <cctype>
#include <system_error>

std::string systemError(std::string_view operation, const std::string& path, int code) {
    std::string reason = std::generic_category().message(code);
    if (!reason.empty()) {
        reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
    }
    return std::string(operation) + " " + path + ": " + reason;
}
