/*
 * Normalizes a slash-separated path as text only. Elements are copied into out, and floor marks
 * the prefix that a ".." may no longer remove.
 */
#include "platform/clean_path.h"

namespace {

bool endsElement(std::string_view p, size_t i) {
    return i == p.size() || p[i] == '/';
}

}  // namespace

std::string cleanPath(std::string_view p) {
    if (p.empty()) return ".";
    const bool rooted = p[0] == '/';
    std::string out;
    out.reserve(p.size());
    size_t read = 0;
    // Length of the prefix of `out` that ".." may not remove: the root, or kept ".." elements.
    size_t floor = 0;
    if (rooted) {
        out += '/';
        read = floor = 1;
    }
    while (read < p.size()) {
        if (p[read] == '/') {
            ++read;
        } else if (p[read] == '.' && endsElement(p, read + 1)) {
            ++read;
        } else if (p[read] == '.' && p[read + 1] == '.' && endsElement(p, read + 2)) {
            read += 2;
            if (out.size() > floor) {
                size_t cut = out.size() - 1;
                while (cut > floor && out[cut] != '/') --cut;
                out.resize(cut);
            } else if (!rooted) {
                if (!out.empty()) out += '/';
                out += "..";
                // Kept ".." elements raise the floor, so "a/../../b" yields "../b" instead of
                // removing the first "..".
                floor = out.size();
            }
        } else {
            if (out.size() != (rooted ? 1u : 0u)) out += '/';
            while (read < p.size() && p[read] != '/') out += p[read++];
        }
    }
    return out.empty() ? "." : out;
}
