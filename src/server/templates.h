#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include <kainjow/mustache.hpp>

#include "server/http/response.h"

using PageData = kainjow::mustache::data;

// The embedded page templates, parsed once at start. Every page can use the shared partials
// ({{> shell_head}}) and the display sections {{#humanBytes}}..{{/humanBytes}} and
// {{#formatTime}}..{{/formatTime}}.
class TemplateSet {
public:
    // nullopt with the parse error's text when a template or partial does not parse.
    static std::unique_ptr<TemplateSet> load(std::string& error);

    // The rendered page, or nullopt when rendering failed.
    std::optional<std::string> render(const std::string& name, PageData data) const;

private:
    // Sources that parsed at start. Each render parses its own copy: the engine keeps render
    // state (and a sticky error) inside the template object, which threads must not share.
    std::map<std::string, std::string> pages_;
    std::map<std::string, std::string> partials_;
};

// Answers with the rendered page as text/html, or 500 "template error".
void renderTemplate(Response& res, const TemplateSet& templates, const std::string& name, PageData data);
