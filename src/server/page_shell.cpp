/*
 * Builds the template data every page starts from: title, platform domain, a style sheet and, for
 * the home page, a list of script sources for the template to loop over.
 */
#include "server/page_shell.h"

namespace mustache = kainjow::mustache;

namespace {

mustache::data scriptList(std::initializer_list<const char*> sources) {
    mustache::data list{mustache::data::type::list};
    // Each entry is an object with one Src field, which the template reads inside its loop.
    for (const char* src : sources) list.push_back(mustache::data("Src", src));
    return list;
}

}  // namespace

PageData pageShell(PageKind kind, const std::string& title, const std::string& platformDomain) {
    PageData data;
    data.set("PageTitle", title);
    data.set("PlatformDomain", platformDomain);
    switch (kind) {
        case PageKind::Home:
            data.set("StyleHref", "/static/style.css?v=20260612-2");
            data.set("HeadScripts",
                     scriptList({"/static/oxa-file-picker.js", "/static/app.js?v=20260612-2"}));
            break;
        case PageKind::Plain:
            data.set("StyleHref", "/static/style.css");
            break;
    }
    return data;
}

void setText(PageData& data, const std::string& key, const std::string& value) {
    if (!value.empty()) data.set(key, value);
}
