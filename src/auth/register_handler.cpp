/*
 * Creates local accounts from the registration form and signs the new user in. handleRegister
 * refuses requests that fail the platform-domain check, renders the form on GET and hands POST to
 * registerAccount. registerAccount validates the fields, hashes the password, adds the user and
 * sets the session cookie, then redirects to the sanitized next path.
 */
#include "auth/next_path.h"
#include "auth/user_password.h"
#include "platform/ascii_text.h"
#include "server/http/form.h"
#include "server/page_shell.h"
#include "server/request_origin.h"
#include "server/server.h"

namespace {

// The first rule the form breaks, or empty text.
std::string registrationProblem(const std::string& username, const std::string& password,
                                const std::string& confirmation) {
    // Checked in this order, so a form with both a bad name and a short password reports only the
    // name.
    if (!validUsername(username)) return "账号需为 1-32 位字母或数字";
    if (!validUserPassword(password)) return "密码长度需为 6-64 位";
    if (password != confirmation) return "两次输入的密码不一致";
    return {};
}

}  // namespace

void Server::renderRegisterPage(Response& res, const std::string& next, const std::string& error) const {
    PageData data = pageShell(PageKind::Plain, "注册账号", settings.platformDomain);
    setText(data, "Error", error);
    data.set("Next", next);
    data.set("NextQuery", escapeQueryComponent(next));
    renderTemplate(res, *templates, "register.html", std::move(data));
}

void Server::handleRegister(Response& res, const Request& req) const {
    if (!isMorlaRequest(req, settings.platformDomain)) {
        httpError(res, 403, "当前域名不允许注册");
        return;
    }
    if (req.method == "GET") {
        renderRegisterPage(res, sanitizeNext(firstValue(queryValues(req), "next")), "");
        return;
    }
    if (req.method != "POST") {
        methodNotAllowed(res);
        return;
    }
    registerAccount(res, req);
}

void Server::registerAccount(Response& res, const Request& req) const {
    auto form = parseForm(req);
    if (!form.form) {
        httpError(res, 400, "bad request");
        return;
    }
    // next is sanitized before any validation, so every re-render of the form carries a path that
    // stays on this site.
    std::string next = sanitizeNext(form.form->value("next"));
    std::string username = normalizeUsername(form.form->value("username"));
    std::string password(trimSpace(form.form->value("password")));
    std::string confirmation(trimSpace(form.form->value("confirm_password")));
    std::string problem = registrationProblem(username, password, confirmation);
    // This lookup only gives an early message. Another request may take the name before Add, which
    // is why Add's NameTaken outcome is handled as well.
    if (problem.empty() && users->Get(username)) problem = "账号已存在";
    if (!problem.empty()) {
        renderRegisterPage(res, next, problem);
        return;
    }
    // bcrypt runs here, outside any lock: it takes a good fraction of a second.
    auto hashed = hashUserPassword(password);
    if (hashed.hash.empty()) {
        httpError(res, 500, "register failed");
        return;
    }
    auto added = users->Add(User{username, hashed.hash, timeNow()});
    if (added.outcome == UserAddResult::Outcome::NameTaken) {
        renderRegisterPage(res, next, "账号已存在");
        return;
    }
    LocalSession session{username, *addSeconds(timeNow(), localAuth.sessionTTL.count())};
    // The || short-circuits, so when Add reports SaveFailed no session cookie is written for the
    // account.
    if (added.outcome == UserAddResult::Outcome::SaveFailed || localAuth.setSessionCookie(res, req, session)) {
        httpError(res, 500, "register failed");
        return;
    }
    redirect(res, 303, next);
}
