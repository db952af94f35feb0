/*
 * Evaluates HTTP conditional request headers for a resource known only by its modification time,
 * which has no entity tags of its own. Each header gets its own Absent/Holds/Fails check.
 * checkPreconditions combines them in precedence order, where an entity-tag header present
 * replaces its date counterpart. rangeAllowedByIfRange separately decides whether If-Range keeps a
 * Range header in force.
 */
#include "server/http/conditional.h"

#include <optional>
#include <string>
#include <string_view>

#include "platform/ascii_text.h"
#include "platform/time_point.h"

namespace {

enum class Check { Absent, Holds, Fails };

bool isGetOrHead(const Request& req) {
    return req.method == "GET" || req.method == "HEAD";
}

bool mtimeKnown(int64_t mtimeUnix) {
    // Both 0 and the zero Time's Unix seconds stand for an unknown time.
    return mtimeUnix != 0 && mtimeUnix != Time::kZeroUnixSeconds;
}

bool isEntityTagByte(unsigned char c) {
    // These are the visible ASCII bytes except space and '"', plus every byte from 0x80: what may
    // stand between a tag's quotes.
    return c == 0x21 || (c >= 0x23 && c <= 0x7E) || c >= 0x80;
}

// Length of the entity tag ("x" or W/"x") at the start of `text`, or 0 when there is none.
std::size_t entityTagLength(std::string_view text) {
    const std::size_t open = text.starts_with("W/") ? 2 : 0;
    // A tag needs at least its two quotes: "\"\"" is length 2 and W/"\"\"" is length 4.
    if (text.size() < open + 2 || text[open] != '"') return 0;
    for (std::size_t i = open + 1; i < text.size(); ++i) {
        if (text[i] == '"') return i + 1;
        if (!isEntityTagByte(static_cast<unsigned char>(text[i]))) return 0;
    }
    // An unclosed quote is not a tag.
    return 0;
}

// Whether "*" appears in an entity-tag list before anything that is not a tag.
bool listHasWildcard(std::string_view list) {
    while (true) {
        list = trimSpace(list);
        if (list.empty()) return false;
        if (list.front() == ',') {
            list.remove_prefix(1);
            continue;
        }
        if (list.front() == '*') return true;
        const std::size_t tag = entityTagLength(list);
        // Anything that is not a tag ends the scan, so a later "*" goes unseen.
        if (tag == 0) return false;
        list.remove_prefix(tag);
    }
}

// No tag of ours exists, so only "*" is a match.
Check ifMatch(const Request& req) {
    const std::string value = req.headerValue("If-Match");
    if (value.empty()) return Check::Absent;
    return listHasWildcard(value) ? Check::Holds : Check::Fails;
}

Check ifNoneMatch(const Request& req) {
    const std::string value = req.headerValue("If-None-Match");
    if (value.empty()) return Check::Absent;
    // Only "*" can match here, so the check holds for any list without it.
    return listHasWildcard(value) ? Check::Fails : Check::Holds;
}

// The condition's date, when it is there, parses, and the modification time is known.
std::optional<int64_t> conditionDate(const Request& req, std::string_view name, int64_t mtimeUnix) {
    const std::string value = req.headerValue(name);
    if (value.empty() || !mtimeKnown(mtimeUnix)) return std::nullopt;
    return parseHTTPDate(value);
}

Check ifUnmodifiedSince(const Request& req, int64_t mtimeUnix) {
    const std::optional<int64_t> date = conditionDate(req, "If-Unmodified-Since", mtimeUnix);
    if (!date) return Check::Absent;
    // A modification at or before the date holds; one second after it fails.
    return mtimeUnix <= *date ? Check::Holds : Check::Fails;
}

Check ifModifiedSince(const Request& req, int64_t mtimeUnix) {
    if (!isGetOrHead(req)) return Check::Absent;
    const std::optional<int64_t> date = conditionDate(req, "If-Modified-Since", mtimeUnix);
    if (!date) return Check::Absent;
    // A modification time not after the date means unchanged, which fails the check and leads to
    // 304.
    return mtimeUnix <= *date ? Check::Fails : Check::Holds;
}

}  // namespace

Precondition checkPreconditions(const Request& req, int64_t mtimeUnix) {
    Check unchanged = ifMatch(req);
    // If-Unmodified-Since counts only when If-Match is absent.
    if (unchanged == Check::Absent) unchanged = ifUnmodifiedSince(req, mtimeUnix);
    if (unchanged == Check::Fails) return Precondition::Failed;

    switch (ifNoneMatch(req)) {
        case Check::Fails:
            // "*" in If-None-Match gives 304 on GET and HEAD and 412 on other methods.
            return isGetOrHead(req) ? Precondition::NotModified : Precondition::Failed;
        case Check::Absent:
            // If-Modified-Since is consulted only when If-None-Match is absent.
            if (ifModifiedSince(req, mtimeUnix) == Check::Fails) return Precondition::NotModified;
            break;
        case Check::Holds:
            break;
    }
    return Precondition::Proceed;
}

bool rangeAllowedByIfRange(const Request& req, int64_t mtimeUnix) {
    if (!isGetOrHead(req)) return true;
    const std::string value = req.headerValue("If-Range");
    if (value.empty()) return true;
    // An entity tag can only be one we never sent.
    if (entityTagLength(trimSpace(value)) != 0) return false;
    // An unknown time can equal no date, so the ranges are dropped.
    if (!mtimeKnown(mtimeUnix)) return false;
    const std::optional<int64_t> date = parseHTTPDate(value);
    // Only an exact match keeps the ranges; any other or unparsable date serves the whole file.
    return date && *date == mtimeUnix;
}
