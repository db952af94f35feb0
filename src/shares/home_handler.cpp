/*
 * Serves the home page that lists shares, and the POST action that deletes, disables or enables
 * one share. handleHome filters the store's shares by the trimmed q parameter, turns each match
 * into a row with shareRow and renders home.html. handleShareAction checks the form and that the
 * share exists, applies the change to the store, then sends the browser back.
 */
#include "platform/ascii_text.h"
#include "public/share_access.h"
#include "server/http/form.h"
#include "server/page_shell.h"
#include "server/request_origin.h"
#include "server/server.h"
#include "shares/share_query.h"

namespace {

// Link is absolute, built from the request's base URL, while SharePath is relative. Size goes in
// as text, and Expired is judged against the single `now` the caller passes for all rows.
PageData shareRow(const Share& share, const std::string& base, const Time& now) {
    PageData row;
    row.set("ID", share.ID);
    row.set("Name", share.Name);
    row.set("Path", share.Path);
    row.set("IsDir", share.IsDir);
    row.set("Size", std::to_string(share.Size));
    row.set("CreatedAt", formatRFC3339Nano(share.CreatedAt));
    row.set("Link", base + "/s/" + share.ID);
    row.set("SharePath", "/s/" + share.ID);
    row.set("Expired", shareExpired(share, now));
    row.set("Disabled", share.Disabled);
    return row;
}

}  // namespace

void Server::handleHome(Response& res, const Request& req) const {
    // Only the exact root path is the home page; any other path reaching this handler gets a 404.
    if (req.path != "/") {
        httpError(res, 404, "404 page not found");
        return;
    }
    std::string query(trimSpace(firstValue(queryValues(req), "q")));
    std::string base = baseURL(req);
    // One timestamp for the whole list means every row's expiry is judged at the same moment.
    Time now = timeNow();
    PageData rows{PageData::type::list};
    for (const Share& share : store->List()) {
        if (query.empty() || matchShareQuery(share.Name, share.Path, share.ID, query)) {
            rows.push_back(shareRow(share, base, now));
        }
    }
    PageData data = pageShell(PageKind::Home, "文件分享应用", settings.platformDomain);
    data.set("BaseURL", base);
    data.set("Query", query);
    // HasShares reflects the filtered list, so a query with no matches renders as having no
    // shares.
    data.set("HasShares", !rows.is_empty_list());
    data.set("Shares", rows);
    data.set("AllowRegister", isMorlaRequest(req, settings.platformDomain));
    renderTemplate(res, *templates, "home.html", std::move(data));
}

void Server::handleShareAction(Response& res, const Request& req) const {
    if (req.method != "POST") {
        methodNotAllowed(res);
        return;
    }
    auto form = parseForm(req);
    // A form that fails to parse yields empty fields, which leads to the 400 below.
    std::string id(trimSpace(form.form ? form.form->value("id") : ""));
    std::string action(trimSpace(form.form ? form.form->value("action") : ""));
    if (id.empty() || action.empty()) {
        httpError(res, 400, "bad request");
        return;
    }
    // Existence is checked before the action is validated, so an unknown action on an unknown id
    // gets 404, not 400.
    if (!store->Get(id)) {
        httpError(res, 404, "404 page not found");
        return;
    }
    // A failed save is not the owner's problem here: the change holds in the running service and
    // reaches the file with the next successful save.
    if (action == "delete") {
        store->Remove(id);
    } else if (action == "disable" || action == "enable") {
        bool disabled = action == "disable";
        store->Update(id, [disabled](Share& share) { share.Disabled = disabled; });
    } else {
        httpError(res, 400, "bad request");
        return;
    }
    std::string referer = req.headerValue("Referer");
    // A 303 makes the browser follow with a GET, back to the page the form came from or to the
    // home page.
    redirect(res, 303, referer.empty() ? "/" : referer);
}
