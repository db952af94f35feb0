"""Hostile names, paths, next values and hosts come out escaped in pages and Location headers."""

import json
import re
from urllib.parse import quote, urlencode

import pytest

TRUSTED = {"OXA_TRUSTED_PROXIES": "127.0.0.1"}
OWNER = {"X-VD-User-ID": "owner"}
IMG = '"><img src=x onerror=alert(1)>'
SCRIPT = '"><script>alert(1)</script>'
QUOTES = "it's \"quoted\""
ESCAPED = {
    IMG: "&quot;&gt;&lt;img src=x onerror=alert(1)&gt;",
    SCRIPT: "&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;",
    QUOTES: "it&apos;s &quot;quoted&quot;",
}
QUERY_COMPONENT = re.compile(r"[A-Za-z0-9%+._~-]*")


@pytest.fixture
def owner(start_service):
    return start_service(env=TRUSTED)


def assert_clean(text):
    assert "<img" not in text
    assert "<script>alert" not in text
    assert not re.search(r'(?:href|src|action)="\s*javascript:', text, re.I)


def assert_escaped(text, raw):
    assert_clean(text)
    assert raw not in text
    assert ESCAPED[raw] in text


def create_share(service, fields):
    reply = service.post_form("/open", fields, headers=OWNER)
    assert reply.status == 303
    return reply.header("Location")


def test_hostile_file_name_on_open_page_and_home(owner):
    name = IMG + ".txt"
    (owner.root / "document" / name).write_text("x")
    page = owner.get("/open?" + urlencode({"file": name}), headers=OWNER)
    assert page.status == 200
    assert_escaped(page.text, IMG)
    assert f'<input type="hidden" name="path" value="{ESCAPED[IMG]}.txt">' in page.text
    assert f'<input type="hidden" name="name" value="{ESCAPED[IMG]}.txt">' in page.text

    create_share(owner, {"path": name})
    home = owner.get("/", headers=OWNER)
    assert_escaped(home.text, IMG)
    assert home.text.count(ESCAPED[IMG]) == 2  # name link and path line

    stored = (owner.root / "var" / "shares.json").read_text()
    assert "<" not in stored and ">" not in stored
    assert "\\u003cimg" in stored
    assert json.loads(stored)["shares"].popitem()[1]["name"] == name


def test_quoted_directory_name(owner):
    (owner.root / "document" / QUOTES).mkdir()
    page = owner.get("/open?" + urlencode({"file": QUOTES}), headers=OWNER)
    assert_escaped(page.text, QUOTES)
    create_share(owner, {"path": QUOTES})
    assert_escaped(owner.get("/", headers=OWNER).text, QUOTES)


@pytest.mark.parametrize("query, raw", [
    ({"file": SCRIPT}, SCRIPT),
    ({"path": "javascript:alert(1)//" + SCRIPT}, SCRIPT),
    ({"path": "https://example.com/x", "name": SCRIPT, "mime": IMG}, SCRIPT),
    ({"path": "https://example.com/x", "name": QUOTES, "mime": IMG}, IMG),
    ({"path": "https://example.com/" + quote(IMG), "size": "1"}, IMG),
])
def test_hostile_query_on_open_page(owner, query, raw):
    reply = owner.get("/open?" + urlencode(query), headers=OWNER)
    assert reply.status == 200
    assert_escaped(reply.text, raw)


@pytest.mark.parametrize("fields", [
    {"path": SCRIPT},
    {"path": IMG, "password": "1234567"},
])
def test_refusal_message_is_escaped(owner, fields):
    reply = owner.post_form("/open", fields, headers=OWNER)
    assert reply.status == 200
    assert_clean(reply.text)
    assert '<section class="notice">' in reply.text


def test_remote_share_with_hostile_metadata_on_home(owner):
    create_share(owner, {"path": "https://example.com/" + quote(SCRIPT), "name": IMG, "mime": SCRIPT})
    text = owner.get("/", headers=OWNER).text
    assert_escaped(text, IMG)
    assert ESCAPED[IMG] in text


def test_search_text_is_escaped(owner):
    reply = owner.get("/?" + urlencode({"q": SCRIPT}), headers=OWNER)
    assert_escaped(reply.text, SCRIPT)
    assert f'value="{ESCAPED[SCRIPT]}"' in reply.text


@pytest.mark.parametrize("page", ["/login", "/register"])
def test_next_is_escaped_in_sign_in_pages(owner, page):
    reply = owner.get(f"{page}?" + urlencode({"next": "/" + SCRIPT}), headers={"Host": "box.morla.test"})
    assert reply.status == 200
    assert_escaped(reply.text, SCRIPT)
    assert f'name="next" value="/{ESCAPED[SCRIPT]}"' in reply.text
    link = re.search(r'href="/(?:register|login)\?next=([^"]*)"', reply.text).group(1)
    assert QUERY_COMPONENT.fullmatch(link)
    assert link == quote("/" + SCRIPT, safe="")


@pytest.mark.parametrize("page", ["/login", "/register"])
def test_javascript_next_becomes_root(owner, page):
    reply = owner.get(f"{page}?" + urlencode({"next": "javascript:alert(1)"}), headers={"Host": "box.morla.test"})
    assert 'name="next" value="/"' in reply.text
    assert_clean(reply.text)


@pytest.mark.parametrize("host", [SCRIPT, "box.morla.test" + IMG, "morla.test:1" + SCRIPT])
@pytest.mark.parametrize("path", ["/", "/login", "/open?file=x", "/register"])
def test_hostile_host_header(owner, host, path):
    reply = owner.get(path, headers={**OWNER, "Host": host})
    assert reply.status in (200, 403)
    assert_clean(reply.text)


def test_hostile_forwarded_host_from_gateway(owner):
    reply = owner.get("/", headers={**OWNER, "X-Forwarded-Host": SCRIPT, "X-Forwarded-Proto": SCRIPT})
    assert reply.status == 200
    assert_clean(reply.text)


@pytest.mark.parametrize("target", [
    "/open?file=" + SCRIPT,
    "/open?file=" + quote(SCRIPT),
    "/" + IMG.replace(" ", "%20"),
    "/open?next=javascript:alert(1)&q='\"",
])
def test_gate_location_escapes_the_target(service, target):
    reply = service.get(target)
    assert reply.status == 303
    location = reply.header("Location")
    assert location.startswith("/login?next=")
    assert QUERY_COMPONENT.fullmatch(location[len("/login?next="):])
    assert location == "/login?next=" + quote(target, safe="~").replace("%20", "+")
    assert reply.body == b""


@pytest.mark.parametrize("next_value", ["javascript:alert(1)", "//evil.example/" + SCRIPT, "/\\evil.example",
                                        " https://x/ "])
def test_register_form_reduces_hostile_next_to_root(owner, next_value):
    reply = owner.post_form("/register", {"username": "x_x", "next": next_value}, headers={"Host": "box.morla.test"})
    assert 'name="next" value="/"' in reply.text
    assert_clean(reply.text)


def test_referer_location_is_plain_ascii(owner):
    (owner.root / "document" / "a.txt").write_text("x")
    share_id = create_share(owner, {"path": "a.txt"})[len("/s/"):]
    reply = owner.request("POST", "/share/action", body=f"id={share_id}&action=disable",
                          headers={**OWNER, "Content-Type": "application/x-www-form-urlencoded",
                                   "Referer": "/?q=\u00e4".encode("utf-8")})
    assert reply.status == 303
    assert reply.header("Location") == "/?q=%C3%A4"
