"""The sign-in gate, session cookies, and the local login, registration and logout routes."""

import base64
import email.utils
import json
import os
import re
import socket
import stat
import time
from datetime import datetime
from urllib.parse import quote

import pytest

from conftest import Service

TRUSTED = {"OXA_TRUSTED_PROXIES": "127.0.0.1"}
MORLA = {"Host": "box.morla.test"}
WEEK = 7 * 24 * 3600


def parse_set_cookie(line):
    """name, value, and the attributes (lower-case names; flags map to True)."""
    first, *rest = line.split(";")
    name, value = first.strip().split("=", 1)
    attributes = {}
    for part in rest:
        key, _, val = part.strip().partition("=")
        attributes[key.lower()] = val if _ else True
    return name, value, attributes


def cookies_named(reply, name):
    return [parse_set_cookie(line) for line in reply.header_all("Set-Cookie")
            if parse_set_cookie(line)[0] == name]


def assert_clearing(reply, secure=False):
    cleared = cookies_named(reply, "local_session")
    assert len(cleared) == 1, reply.header_all("Set-Cookie")
    _, value, attributes = cleared[0]
    assert value == ""
    assert attributes.get("path") == "/"
    assert attributes.get("max-age") == "0"
    assert attributes.get("expires") == "Thu, 01 Jan 1970 00:00:00 GMT"
    assert attributes.get("httponly") is True
    assert attributes.get("samesite") == "Lax"
    assert ("secure" in attributes) == secure
    assert "domain" not in attributes


def session_value(reply):
    written = cookies_named(reply, "local_session")
    assert len(written) == 1, reply.header_all("Set-Cookie")
    return written[0][1]


def b64decode(piece):
    return base64.urlsafe_b64decode(piece + "=" * (-len(piece) % 4))


def b64encode(data):
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode()


def form_error(reply):
    found = re.search(r'<p class="error">(.*?)</p>', reply.text)
    return found.group(1) if found else None


def notice(reply):
    found = re.search(r'<div class="notice">(.*?)</div>', reply.text)
    return found.group(1) if found else None


def hidden_next(reply):
    return re.search(r'<input type="hidden" name="next" value="([^"]*)">', reply.text).group(1)


def register(service, username, password, confirm=None, next_path="/", headers=MORLA, **kw):
    fields = {"username": username, "password": password,
              "confirm_password": password if confirm is None else confirm, "next": next_path}
    return service.post_form("/register", fields, headers=dict(headers), **kw)


def login(service, username, password, next_path="/", **kw):
    return service.post_form("/login", {"username": username, "password": password, "next": next_path}, **kw)


def with_cookie(value):
    return {"Cookie": f"local_session={value}"}


def read_users(service):
    return json.loads((service.root / "var" / "users.json").read_text())


@pytest.fixture(scope="module")
def accounts(tmp_path_factory):
    """A service with the one account alice / secret1 and its session cookie."""
    root = tmp_path_factory.mktemp("accounts") / "oxaapp"
    (root / "document").mkdir(parents=True)
    service = Service(root, TRUSTED).start()
    reply = register(service, "alice", "secret1")
    assert reply.status == 303
    service.alice_cookie = session_value(reply)
    yield service
    service.stop()


# --- the gate ---------------------------------------------------------------------------------

@pytest.mark.parametrize("method, target, location", [
    ("GET", "/", "/login?next=%2F"),
    ("GET", "/open?path=/a%20b", "/login?next=%2Fopen%3Fpath%3D%2Fa%2520b"),
    ("GET", "/open?x=a+b&y=~-_.", "/login?next=%2Fopen%3Fx%3Da%2Bb%26y%3D~-_."),
    ("GET", "/nothing/here?q=%E4%BD%A0", "/login?next=%2Fnothing%2Fhere%3Fq%3D%25E4%25BD%25A0"),
    ("POST", "/share/action", "/login?next=%2Fshare%2Faction"),
    ("PUT", "/open", "/login?next=%2Fopen"),
])
def test_gate_sends_strangers_to_login_and_clears_cookie(service, method, target, location):
    reply = service.request(method, target, body="")
    assert reply.status == 303
    assert reply.header("Location") == location
    assert_clearing(reply)


@pytest.mark.parametrize("name, env, headers, source, signed_in", [
    ("gateway header", TRUSTED, {"X-VD-User-ID": "owner"}, "127.0.0.1", True),
    ("header name in any case", TRUSTED, {"x-vd-user-id": "owner"}, "127.0.0.1", True),
    ("header padded with blanks", TRUSTED, {"X-VD-User-ID": "  owner "}, "127.0.0.1", True),
    ("blank header", TRUSTED, {"X-VD-User-ID": "   "}, "127.0.0.1", False),
    ("empty header", TRUSTED, {"X-VD-User-ID": ""}, "127.0.0.1", False),
    ("untrusted peer", TRUSTED, {"X-VD-User-ID": "owner"}, "127.0.0.2", False),
    ("no gateway configured", {}, {"X-VD-User-ID": "owner"}, "127.0.0.1", False),
])
def test_identity_header_counts_only_from_gateway(start_service, name, env, headers, source, signed_in):
    service = start_service(env=env)
    reply = service.get("/", headers=headers, source=source)
    assert reply.status == (200 if signed_in else 303), name
    if not signed_in:
        assert_clearing(reply)


def raw_status(service, head):
    with socket.create_connection(("127.0.0.1", service.port), timeout=10) as sock:
        sock.sendall(head.encode() + b"Connection: close\r\n\r\n")
        return int(sock.makefile("rb").readline().split()[1])


@pytest.mark.parametrize("lines, status", [
    ("X-VD-User-ID: owner\r\nX-VD-User-ID: \r\n", 200),
    ("X-VD-User-ID: \r\nX-VD-User-ID: owner\r\n", 303),
])
def test_only_first_identity_header_line_counts(start_service, lines, status):
    service = start_service(env=TRUSTED)
    assert raw_status(service, "GET / HTTP/1.1\r\nHost: x\r\n" + lines) == status


def test_blank_identity_header_falls_back_to_cookie(accounts):
    headers = {"X-VD-User-ID": "  ", **with_cookie(accounts.alice_cookie)}
    assert accounts.get("/", headers=headers).status == 200
    assert accounts.get("/", headers=with_cookie(accounts.alice_cookie), source="127.0.0.2").status == 200


@pytest.mark.parametrize("name, headers, source, secure", [
    ("plain HTTP", {}, "127.0.0.1", False),
    ("gateway says https", {"X-Forwarded-Proto": "https"}, "127.0.0.1", True),
    ("gateway lists HTTPS first", {"X-Forwarded-Proto": "HTTPS, http"}, "127.0.0.1", True),
    ("gateway Forwarded header", {"Forwarded": "for=1.2.3.4;proto=https"}, "127.0.0.1", True),
    ("gateway says http", {"X-Forwarded-Proto": "http"}, "127.0.0.1", False),
    ("stranger claims https", {"X-Forwarded-Proto": "https"}, "127.0.0.2", False),
])
def test_clearing_cookie_secure_only_behind_https_gateway(start_service, name, headers, source, secure):
    service = start_service(env=TRUSTED)
    assert_clearing(service.get("/", headers=headers, source=source), secure=secure)
    assert_clearing(service.get("/logout", headers=headers, source=source), secure=secure)


# --- session cookies ----------------------------------------------------------------------------

def test_session_cookie_is_signed_json_with_week_expiry(accounts):
    before = time.time()
    reply = login(accounts, "alice", "secret1", headers={"X-Forwarded-Proto": "https"})
    assert reply.status == 303
    (_, value, attributes), = cookies_named(reply, "local_session")
    assert attributes.get("path") == "/"
    assert attributes.get("httponly") is True
    assert attributes.get("samesite") == "Lax"
    assert attributes.get("secure") is True
    assert "max-age" not in attributes and "domain" not in attributes
    expires = email.utils.parsedate_to_datetime(attributes["expires"]).timestamp()
    assert before + WEEK - 2 <= expires <= time.time() + WEEK + 2

    payload, mac = value.split(".")
    assert len(mac) == 43 and "=" not in value
    session = json.loads(b64decode(payload))
    assert list(session) == ["username", "expires_at"]
    assert session["username"] == "alice"
    written = datetime.fromisoformat(re.sub(r"\.\d+", "", session["expires_at"]).replace("Z", "+00:00"))
    assert abs(written.timestamp() - expires) < 1


def test_plain_login_cookie_is_not_secure(accounts):
    reply = login(accounts, "alice", "secret1", headers={"X-Forwarded-Proto": "https"}, source="127.0.0.2")
    (_, _, attributes), = cookies_named(reply, "local_session")
    assert "secure" not in attributes


def tampered(cookie, case):
    payload, mac = cookie.split(".")
    session = json.loads(b64decode(payload))
    session["username"] = "mallory"
    other_payload = b64encode(json.dumps(session, separators=(",", ":")).encode())
    flipped_mac = mac[:-2] + ("A" if mac[-2] != "A" else "B") + mac[-1]
    return {
        "payload changed": f"{other_payload}.{mac}",
        "mac changed": f"{payload}.{flipped_mac}",
        "padding added": f"{payload}.{mac}=",
        "third piece": f"{cookie}.{mac}",
        "no dot": payload + mac,
        "empty": "",
    }[case]


@pytest.mark.parametrize("case", [
    "payload changed", "mac changed", "padding added", "third piece", "no dot", "empty"])
def test_tampered_session_is_rejected(accounts, case):
    assert accounts.get("/", headers=with_cookie(accounts.alice_cookie)).status == 200
    reply = accounts.get("/", headers=with_cookie(tampered(accounts.alice_cookie, case)))
    assert reply.status == 303, case
    assert_clearing(reply)


@pytest.mark.parametrize("cookie_header, signed_in", [
    ("local_session=garbage; local_session={good}", False),
    ("local_session={good}; local_session=garbage", True),
    ("other=1; local_session={good}", True),
])
def test_only_first_session_cookie_counts(accounts, cookie_header, signed_in):
    reply = accounts.get("/", headers={"Cookie": cookie_header.format(good=accounts.alice_cookie)})
    assert reply.status == (200 if signed_in else 303)


def test_cookie_of_another_process_is_rejected(accounts, start_service):
    other = start_service()
    reply = other.get("/open", headers=with_cookie(accounts.alice_cookie))
    assert reply.status == 303
    assert reply.header("Location") == "/login?next=%2Fopen"


def test_restart_signs_local_owner_out(start_service, tmp_path):
    root = tmp_path / "restart"
    first = start_service(root=root)
    cookie = session_value(register(first, "bob", "hunter22"))
    assert first.get("/", headers=with_cookie(cookie)).status == 200
    first.stop()

    second = start_service(root=root)
    reply = second.get("/", headers=with_cookie(cookie))
    assert reply.status == 303
    assert_clearing(reply)
    again = login(second, "bob", "hunter22")
    assert again.status == 303
    assert second.get("/", headers=with_cookie(session_value(again))).status == 200


# --- login ------------------------------------------------------------------------------------

@pytest.mark.parametrize("username, password", [
    ("alice", "secret1"),
    ("  alice\t", "secret1"),
    ("alice", "  secret1  "),
])
def test_login_accepts_trimmed_credentials(accounts, username, password):
    reply = login(accounts, username, password, next_path="/open?path=/a%20b")
    assert reply.status == 303
    assert reply.header("Location") == "/open?path=/a%20b"
    assert accounts.get("/", headers=with_cookie(session_value(reply))).status == 200


@pytest.mark.parametrize("username, password, message", [
    ("Alice", "secret1", "账号或密码不正确"),
    ("alice", "secret2", "账号或密码不正确"),
    ("nobody", "secret1", "账号或密码不正确"),
    ("", "secret1", "请输入账号和密码"),
    ("alice", "   ", "请输入账号和密码"),
])
def test_login_refusals(accounts, username, password, message):
    reply = login(accounts, username, password, next_path="/open")
    assert reply.status == 200
    assert reply.header("Content-Type") == "text/html; charset=utf-8"
    assert form_error(reply) == message
    assert hidden_next(reply) == "/open"
    assert reply.header_all("Set-Cookie") == []


def test_login_reads_fields_from_query_when_body_lacks_them(accounts):
    reply = accounts.post_form("/login?username=alice&next=/x", {"password": "secret1"})
    assert reply.status == 303
    assert reply.header("Location") == "/x"


@pytest.mark.parametrize("next_value, location", [
    ("", "/"),
    ("/a/b?x=1#top", "/a/b?x=1"),
    ("/a%20b", "/a b"),
    ("/%E4%BD%A0", "/%E4%BD%A0"),
    ("//evil.example/a", "/"),
    ("https://evil.example/", "/"),
    ("javascript:alert(1)", "/"),
])
def test_login_redirects_to_sanitised_next(accounts, next_value, location):
    reply = login(accounts, "alice", "secret1", next_path=next_value)
    assert reply.status == 303
    assert reply.header("Location") == location


@pytest.mark.parametrize("next_value, shown", [
    ("", "/"),
    ("   ", "/"),
    ("/a/b?x=1#top", "/a/b?x=1"),
    ("/a%20b", "/a b"),
    ("a/b", "/"),
    ("//x/a", "/"),
    ("/\\x/a", "/"),
    ("/%2F%2Fx", "/"),
    ("https://evil.example/a", "/"),
    ("/%zz", "/"),
    ("/?q=1", "/?q=1"),
    ("/a%0Ab", "/"),
])
def test_login_page_shows_sanitised_next(accounts, next_value, shown):
    reply = accounts.get("/login?next=" + quote(next_value, safe=""), headers=MORLA)
    assert reply.status == 200
    assert hidden_next(reply) == shown
    assert f'href="/register?next={quote(shown, safe="").replace("%20", "+")}"' in reply.text


@pytest.mark.parametrize("query, shown", [
    ("", None),
    ("?error=oidc_disabled", "OIDC 未配置或不可用，请使用本地账号登录。"),
    ("?error=x", "登录失败，请重试。"),
    ("?error=%20", None),
])
def test_login_page_error_notice(service, query, shown):
    reply = service.get("/login" + query)
    assert reply.status == 200
    assert notice(reply) == shown


@pytest.mark.parametrize("name, headers, source, tip, link", [
    ("off the platform domain", {}, "127.0.0.1", "当前域名不允许注册，请联系管理员。", None),
    ("platform domain, no accounts", MORLA, "127.0.0.1", "当前还没有注册过公网管理员账号？", "点击注册"),
    ("gateway-forwarded platform host", {"X-Forwarded-Host": "box.morla.test"}, "127.0.0.1",
     "当前还没有注册过公网管理员账号？", "点击注册"),
    ("stranger's forwarded host", {"X-Forwarded-Host": "box.morla.test"}, "127.0.0.2",
     "当前域名不允许注册，请联系管理员。", None),
])
def test_login_page_register_tip(start_service, name, headers, source, tip, link):
    service = start_service(env=TRUSTED)
    text = service.get("/login", headers=headers, source=source).text
    assert tip in text, name
    assert ("Kestu自动登录" in text) == (link is not None)
    if link:
        assert f'<a class="link" href="/register?next=%2F">{link}</a>' in text
    else:
        assert "/register" not in text


def test_login_page_with_accounts_offers_register_one(accounts):
    text = accounts.get("/login", headers=MORLA).text
    assert "还没有账号？" in text and "注册一个" in text
    assert "点击注册" not in text


# --- registration -------------------------------------------------------------------------------

@pytest.mark.parametrize("method, headers, source", [
    ("GET", {}, "127.0.0.1"),
    ("PUT", {}, "127.0.0.1"),
    ("POST", {}, "127.0.0.1"),
    ("GET", {"Host": "morla.example"}, "127.0.0.1"),
    ("GET", {"X-Forwarded-Host": "box.morla.test"}, "127.0.0.2"),
])
def test_register_refused_off_platform_domain(start_service, method, headers, source):
    service = start_service(env=TRUSTED)
    body = "username=carol&password=secret1&confirm_password=secret1"
    reply = service.request(method, "/register", source=source, body=body,
                            headers={"Content-Type": "application/x-www-form-urlencoded", **headers})
    assert reply.status == 403
    assert reply.header("Content-Type") == "text/plain; charset=utf-8"
    assert reply.text == "当前域名不允许注册\n"
    assert not (service.root / "var" / "users.json").exists()


def test_register_page_on_platform_domain(service):
    reply = service.get("/register?next=/open%3Ffile%3Dx", headers=MORLA)
    assert reply.status == 200
    assert hidden_next(reply) == "/open?file=x"
    assert 'href="/login?next=%2Fopen%3Ffile%3Dx"' in reply.text
    assert "注册并登录" in reply.text


@pytest.mark.parametrize("username, password, confirm, message", [
    ("a" * 33, "secret1", None, "账号需为 1-32 位字母或数字"),
    ("bad_name", "secret1", None, "账号需为 1-32 位字母或数字"),
    ("用户", "secret1", None, "账号需为 1-32 位字母或数字"),
    ("   ", "secret1", None, "账号需为 1-32 位字母或数字"),
    ("carol", "12345", None, "密码长度需为 6-64 位"),
    ("carol", "x" * 65, None, "密码长度需为 6-64 位"),
    ("carol", "  12345  ", None, "密码长度需为 6-64 位"),
    ("carol", "secret1", "secret2", "两次输入的密码不一致"),
    ("alice", "another1", None, "账号已存在"),
])
def test_register_refusals(accounts, username, password, confirm, message):
    before = (accounts.root / "var" / "users.json").read_bytes()
    reply = register(accounts, username, password, confirm, next_path="/open")
    assert reply.status == 200
    assert notice(reply) == message
    assert hidden_next(reply) == "/open"
    assert '<input type="text" name="username" autocomplete="username" placeholder="1-32 位字母或数字" required>' \
        in reply.text
    assert reply.header_all("Set-Cookie") == []
    assert (accounts.root / "var" / "users.json").read_bytes() == before


def test_register_signs_in_and_stores_bcrypt_hash(service):
    before = time.time()
    reply = register(service, "  Dave42 ", " 密码 ", next_path="/open?file=x")
    assert reply.status == 303
    assert reply.header("Location") == "/open?file=x"
    cookie = session_value(reply)
    (_, _, attributes), = cookies_named(reply, "local_session")
    expires = email.utils.parsedate_to_datetime(attributes["expires"]).timestamp()
    assert before + WEEK - 2 <= expires <= time.time() + WEEK + 2
    assert service.get("/", headers=with_cookie(cookie)).status == 200

    users_file = service.root / "var" / "users.json"
    assert stat.S_IMODE(os.stat(users_file).st_mode) == 0o644
    text = users_file.read_text()
    assert not text.endswith("\n")
    users = json.loads(text)["users"]
    assert list(users) == ["Dave42"]
    record = users["Dave42"]
    assert list(record) == ["username", "password_hash", "created_at"]
    assert record["username"] == "Dave42"
    assert re.fullmatch(r"\$2a\$10\$[./A-Za-z0-9]{53}", record["password_hash"])
    assert "密码" not in text
    assert '\n  "users": {\n    "Dave42": {\n      "username"' in text

    assert login(service, "Dave42", "密码").status == 303
    assert register(service, "Dave42", "密码").text.count("账号已存在") == 1


def test_register_bad_form_is_400(service):
    reply = service.request("POST", "/register", body="username=%zz",
                            headers={"Content-Type": "application/x-www-form-urlencoded", **MORLA})
    assert reply.status == 400
    assert reply.text == "bad request\n"


def test_login_bad_form_is_400(service):
    reply = service.request("POST", "/login", body="username=%zz",
                            headers={"Content-Type": "application/x-www-form-urlencoded"})
    assert reply.status == 400
    assert reply.text == "bad request\n"


# --- logout and methods -----------------------------------------------------------------------------

def test_logout_clears_cookie_and_goes_to_login(accounts):
    reply = accounts.get("/logout", headers=with_cookie(accounts.alice_cookie))
    assert reply.status == 303
    assert reply.header("Location") == "/login"
    assert_clearing(reply)


@pytest.mark.parametrize("method, path, headers", [
    ("PUT", "/login", {}),
    ("DELETE", "/login", {}),
    ("POST", "/logout", {}),
    ("PUT", "/logout", {}),
    ("PUT", "/register", MORLA),
    ("DELETE", "/register", MORLA),
])
def test_wrong_method_is_405_with_empty_body(service, method, path, headers):
    reply = service.request(method, path, headers=headers, body="")
    assert reply.status == 405
    assert reply.body == b""
    assert reply.header_all("Set-Cookie") == []
