/*
 * Loads the embedded page and partial templates once, checks that each one parses, and renders a
 * page by name on demand. load sorts the embedded files by path prefix into pages_ and partials_.
 * render copies the caller's data, adds every partial and the two display sections, then parses
 * and renders a fresh template from the stored source. renderTemplate turns a missing page or a
 * failed render into a 500 answer.
 */
#include "server/templates.h"

#include <charconv>

#include "platform/embedded_files.h"
#include "platform/time_point.h"
#include "server/display.h"

namespace mustache = kainjow::mustache;

namespace {

constexpr std::string_view kPagePrefix = "templates/";
constexpr std::string_view kPartialPrefix = "templates/partials/";

// Gives an empty view when `name` lacks the suffix, so a file such as "x.txt" under the partials
// folder is skipped rather than registered.
std::string_view withoutSuffix(std::string_view name, std::string_view suffix) {
    return name.ends_with(suffix) ? name.substr(0, name.size() - suffix.size()) : std::string_view();
}

std::string humanBytesSection(const std::string& text, const mustache::renderer& render) {
    std::string rendered = render(text);
    int64_t n = 0;
    // Digits are read from the start of the rendered text, and empty or non-numeric text leaves n
    // at 0. For {{#humanBytes}}{{Size}}{{/humanBytes}} with Size "2048", n becomes 2048.
    std::from_chars(rendered.data(), rendered.data() + rendered.size(), n);
    return humanBytes(n);
}

std::string formatTimeSection(const std::string& text, const mustache::renderer& render) {
    // Text that is not RFC 3339 falls back to a default Time instead of failing the page.
    return formatTime(parseRFC3339(render(text)).value_or(Time{}));
}

}  // namespace

std::unique_ptr<TemplateSet> TemplateSet::load(std::string& error) {
    auto set = std::make_unique<TemplateSet>();
    for (const auto& [path, text] : embeddedFiles()) {
        std::string_view rel(path);
        // This test comes before the page test because partial paths also begin with "templates/".
        // A .html file under partials is therefore never a page.
        if (rel.starts_with(kPartialPrefix)) {
            std::string_view name = withoutSuffix(rel.substr(kPartialPrefix.size()), ".mustache");
            if (!name.empty()) set->partials_[std::string(name)] = std::string(text);
        } else if (rel.starts_with(kPagePrefix) && rel.ends_with(".html") &&
                   rel.find('/', kPagePrefix.size()) == std::string_view::npos) {
            // Each page is parsed here only so that load fails on a bad template. The parsed
            // object is dropped and only the source is kept.
            mustache::mustache page{std::string(text)};
            if (!page.is_valid()) {
                error = path + ": " + page.error_message();
                return nullptr;
            }
            set->pages_[std::string(rel.substr(kPagePrefix.size()))] = std::string(text);
        }
    }
    // Partials are validated once all of them are collected, and the first invalid one in name
    // order aborts the load.
    for (const auto& [name, text] : set->partials_) {
        mustache::mustache partial(text);
        if (!partial.is_valid()) {
            error = "templates/partials/" + name + ".mustache: " + partial.error_message();
            return nullptr;
        }
    }
    return set;
}

std::optional<std::string> TemplateSet::render(const std::string& name, PageData data) const {
    auto page = pages_.find(name);
    if (page == pages_.end()) return std::nullopt;
    for (const auto& [partialName, text] : partials_) {
        // Each partial is exposed under its own name, and a caller key with the same name is
        // overwritten. The lambda holds a reference into partials_, which lives as long as this
        // set.
        data.set(partialName, mustache::partial([&text] { return text; }));
    }
    data.set("humanBytes", mustache::lambda2(humanBytesSection));
    data.set("formatTime", mustache::lambda2(formatTimeSection));
    mustache::mustache tmpl{page->second};
    std::string out = tmpl.render(data);
    // Validity is checked again after rendering, because the engine can record an error while it
    // renders.
    if (!tmpl.is_valid()) return std::nullopt;
    return out;
}

void renderTemplate(Response& res, const TemplateSet& templates, const std::string& name, PageData data) {
    auto page = templates.render(name, std::move(data));
    if (!page) {
        httpError(res, 500, "template error");
        return;
    }
    res.status = 200;
    res.setHeader("Content-Type", "text/html; charset=utf-8");
    res.write(*page);
}
