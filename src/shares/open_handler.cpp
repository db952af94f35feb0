/*
 * Dispatches /open. GET shows the share form, and POST creates a share by parsing, building and
 * storing it, then redirects to it. Each failed step re-renders the form with that step's error as
 * the notice.
 */
#include "server/http/form.h"
#include "server/server.h"
#include "shares/open_page.h"
#include "shares/share_builder.h"

void Server::handleOpen(Response& res, const Request& req) const {
    if (req.method == "GET") {
        handleOpenPage(res, req, "");
    } else if (req.method == "POST") {
        createShare(res, req);
    } else {
        methodNotAllowed(res);
    }
}

void Server::handleOpenPage(Response& res, const Request& req, std::string message) const {
    OpenPageData page = openPageData(req, settings.documentRoot(), std::move(message));
    // The page describes the item named in the URL query, not in the posted form, even when it is
    // re-rendered after a failed POST.
    renderTemplate(res, *templates, "open.html", openPageFields(page, settings.platformDomain));
}

void Server::createShare(Response& res, const Request& req) const {
    Time now = timeNow();
    OpenRequestResult parsed = parseOpenRequest(req, now);
    if (!parsed.request) {
        handleOpenPage(res, req, parsed.error);
        return;
    }
    BuildShareResult built = buildShare(*parsed.request, settings.documentRoot(), now);
    if (!built.share) {
        handleOpenPage(res, req, built.error);
        return;
    }
    // The id is copied first because the share is moved into the store on the next line.
    std::string id = built.share->ID;
    if (auto saveError = store->Add(std::move(*built.share))) {
        handleOpenPage(res, req, *saveError);
        return;
    }
    redirect(res, 303, "/s/" + id);
}
