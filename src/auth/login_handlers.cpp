/*
 * Serves the local sign-in page and its form. handleLogin sends GET to renderLoginPage and POST to
 * signIn. signIn checks the password against the user store, sets the session cookie through
 * localAuth and redirects with 303 to the sanitized next path. Every next value passes through
 * sanitizeNext before it is echoed in the page or used as a redirect.
 */
#include "auth/next_path.h"
#include "auth/user_password.h"
#include "platform/ascii_text.h"
#include "server/http/form.h"
#include "server/page_shell.h"
#include "server/request_origin.h"
#include "server/server.h"

void Server::renderLoginPage(Response& res, const Request& req, const std::string& next,
                             const std::string& error, const std::string& formError) const {
    PageData data = pageShell(PageKind::Plain, "登录", settings.platformDomain);
    setText(data, "Error", error);
    setText(data, "FormError", formError);
    data.set("Next", next);
    data.set("NextQuery", escapeQueryComponent(next));
    data.set("OIDCEnabled", false);
    data.set("OIDCLoginURL", oidcLoginURL(next));
    // Lets the template tell a store with no accounts apart from one that has some.
    data.set("HasUsers", users->Count() > 0);
    // Registration is offered only when the request passes the same platform-domain check that
    // handleRegister enforces.
    data.set("AllowRegister", isMorlaRequest(req, settings.platformDomain));
    renderTemplate(res, *templates, "login.html", std::move(data));
}

void Server::handleLogin(Response& res, const Request& req) const {
    if (req.method == "GET") {
        auto query = queryValues(req);
        renderLoginPage(res, req, sanitizeNext(firstValue(query, "next")),
                        loginErrorMessage(firstValue(query, "error")), "");
        return;
    }
    if (req.method != "POST") {
        methodNotAllowed(res);
        return;
    }
    signIn(res, req);
}

void Server::signIn(Response& res, const Request& req) const {
    auto form = parseForm(req);
    if (!form.form) {
        httpError(res, 400, "bad request");
        return;
    }
    std::string username = normalizeUsername(form.form->value("username"));
    std::string password(trimSpace(form.form->value("password")));
    std::string next = sanitizeNext(form.form->value("next"));
    if (username.empty() || password.empty()) {
        renderLoginPage(res, req, next, "", "请输入账号和密码");
        return;
    }
    auto user = users->Get(username);
    // An unknown name and a wrong password give the same message, so the page does not reveal
    // which accounts exist.
    if (!user || !checkUserPassword(password, user->PasswordHash)) {
        renderLoginPage(res, req, next, "", "账号或密码不正确");
        return;
    }
    LocalSession session{user->Username, *addSeconds(timeNow(), localAuth.sessionTTL.count())};
    // A returned value is error text from signing. nullopt means the Set-Cookie header was added.
    if (localAuth.setSessionCookie(res, req, session)) {
        httpError(res, 500, "login failed");
        return;
    }
    redirect(res, 303, next);
}

void Server::handleLogout(Response& res, const Request& req) const {
    if (req.method != "GET") {
        methodNotAllowed(res);
        return;
    }
    localAuth.clearSessionCookie(res, req);
    redirect(res, 303, "/login");
}
