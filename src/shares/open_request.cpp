/*
 * Reads a share request from a POST body, either JSON or a form, and checks it before a share is
 * built. parseOpenRequest picks the reader by content type, records whether metadata came with the
 * request, and passes the record to normalizeOpenRequest. That function applies the limits in
 * kUnitLimits and asks calculateExpiration whether the expiry can be represented. readMetaQuery
 * and the small helpers below serve the open page and other callers.
 */
#include "shares/open_request.h"

#include <array>

#include "platform/ascii_text.h"
#include "server/http/form.h"
#include "shares/expiration.h"
#include "shares/open_request_json.h"
#include "shares/share_path.h"

namespace {

struct UnitLimit {
    std::string_view unit;
    int64_t maximum;
    std::string_view message;
};

// The upper bound for each unit: 87600 hours, 3650 days or 120 months.
constexpr std::array kUnitLimits = {
    UnitLimit{"hours", 87600, "过期时间（小时）最大不能超过 87600"},
    UnitLimit{"days", 3650, "过期时间（天）最大不能超过 3650"},
    UnitLimit{"months", 120, "过期时间（月）最大不能超过 120"},
};

constexpr std::string_view kNotPositive = "过期时间必须为正整数，不填则永不过期";

OpenRequestResult refuse(std::string_view message) {
    return {std::nullopt, std::string(message)};
}

// Empty text when ExpireValue suits its unit, else the refusal.
std::string_view checkExpireValue(const OpenRequest& req) {
    const std::string unit = normalizedExpireUnit(req.ExpireUnit);
    for (const UnitLimit& limit : kUnitLimits) {
        // Only the maximum is checked here, and the maximum itself passes: 3650 days is accepted,
        // while 3651 is refused.
        if (limit.unit == unit) return req.ExpireValue > limit.maximum ? limit.message : std::string_view();
    }
    // Any unit outside the table is refused, but only when ExpireValue is positive, because
    // normalizeOpenRequest calls this check only then.
    return "过期时间单位必须为 小时、天 或 月";
}

bool requestsExpiry(const OpenRequest& req) {
    return req.ExpireValue > 0 || req.ExpireHours > 0;
}

std::string trimmed(std::string_view text) {
    return std::string(trimSpace(text));
}

OpenRequestResult readOpenRequestForm(const Request& req) {
    FormResult parsed = parseForm(req);
    // A body that does not parse as a form is refused with the parser's own text.
    if (!parsed.form) return refuse(parsed.error);
    const Form& form = *parsed.form;
    OpenRequest open;
    open.Path = trimmed(form.value("path"));
    open.Password = trimmed(form.value("password"));
    // Both expiry fields go through the same integer parser.
    open.ExpireHours = parseExpireHours(form.value("expire_hours"));
    open.ExpireValue = parseExpireHours(form.value("expire_value"));
    open.ExpireUnit = trimmed(form.value("expire_unit"));
    open.Name = trimmed(form.value("name"));
    open.Size = parseSize(form.value("size"));
    open.ModTime = parseModTime(form.value("mod_time"));
    open.Mime = trimmed(form.value("mime"));
    open.IsDir = parseBool(form.value("is_dir"));
    open.AllowDownload = parseOptionalBool(form.value("allow_download"));
    return {std::move(open), {}};
}

}  // namespace

OpenRequestResult parseOpenRequest(const Request& req, const Time& now) {
    // The prefix test is case-sensitive, so a body sent as "Application/JSON" is read as a form.
    const bool isJSON = req.headerValue("Content-Type").starts_with("application/json");
    OpenRequestResult read = isJSON ? readOpenRequestJSON(req.body) : readOpenRequestForm(req);
    if (!read.request) return read;
    // HasMeta is computed from what was read, before normalization runs.
    read.request->HasMeta = hasMetadata(*read.request);
    return normalizeOpenRequest(std::move(*read.request), now);
}

OpenRequestResult normalizeOpenRequest(OpenRequest req, const Time& now) {
    if (req.Path.empty()) return refuse("必须提供文件或目录路径");
    // An absent choice becomes an explicit yes, while an explicit false stays false.
    if (!req.AllowDownload) req.AllowDownload = true;
    // The limit counts bytes, so a six-character password in a multi-byte script exceeds it. An
    // empty password stays allowed and means no password.
    if (req.Password.size() > 6) return refuse("密码长度必须为 1-6 位");
    if (req.ExpireValue < 0) return refuse(kNotPositive);
    if (req.ExpireValue > 0) {
        if (std::string_view refusal = checkExpireValue(req); !refusal.empty()) return refuse(refusal);
    }
    // ExpireHours has no upper limit of its own; an expiry too far out is caught by the
    // representability check below.
    if (req.ExpireHours < 0) return refuse(kNotPositive);
    // This check runs only when some expiry is requested, so a request without one never reaches
    // calculateExpiration.
    if (requestsExpiry(req) && !calculateExpiration(req, now)) return refuse("过期时间超出可表示的范围");
    return {std::move(req), {}};
}

OpenRequest readMetaQuery(const Request& req) {
    const QueryValues query = queryValues(req);
    OpenRequest meta;
    meta.Name = trimmed(firstValue(query, "name"));
    meta.Size = parseSize(firstValue(query, "size"));
    meta.Mime = trimmed(firstValue(query, "mime"));
    meta.ModTime = parseModTime(firstValue(query, "mod_time"));
    meta.IsDir = parseBool(firstValue(query, "is_dir"));
    return meta;
}

bool requestAllowsDownload(const OpenRequest& req) {
    return req.AllowDownload.value_or(true);
}

std::string normalizedExpireUnit(std::string_view unit) {
    std::string lowered = toLowerASCII(trimSpace(unit));
    // For example, " DAYS " becomes "days", and blank text becomes "hours".
    return lowered.empty() ? "hours" : lowered;
}

bool hasMetadata(const OpenRequest& req) {
    return !req.Name.empty() || !req.Mime.empty() || req.Size != 0 || !req.ModTime.isZero() || req.IsDir;
}
