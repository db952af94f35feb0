"""The owner's home page (share list and search) and the share actions at /share/action."""

import html
import json
import re

import pytest

TRUSTED = {"OXA_TRUSTED_PROXIES": "127.0.0.1"}
OWNER = {"X-VD-User-ID": "owner"}


def record(id, name, path, created_at, is_dir=False, size=10, disabled=False, expires_at=None):
    share = {"id": id, "path": path, "name": name, "is_dir": is_dir, "size": size,
             "mod_time": "0001-01-01T00:00:00Z", "mime": "inode/directory" if is_dir else "text/plain",
             "created_at": created_at, "disabled": disabled, "allow_download": True}
    if expires_at:
        share["expires_at"] = expires_at
    return share


REPORT = record("aaaa0000000000000001", "Report-2024.txt", "docs/Report-2024.txt", "2024-03-01T10:00:00Z")
PHOTOS = record("bbbb0000000000000002", "photos", "/reports/photos", "2024-03-03T10:00:00Z",
                is_dir=True, size=3072, disabled=True)
REMOTE = record("cccc00000000000000ab", "ОТЧЁТ.pdf", "https://example.com/x.pdf", "2024-03-02T10:00:00Z",
                expires_at="2024-03-04T00:00:00Z")
OLD_OFF = record("0000abcd000000000004", "misc.bin", "misc.bin", "2024-03-04T10:00:00Z",
                 disabled=True, expires_at="2024-03-05T00:00:00Z")
NEWEST = record("eeee0000000000000005", "Ärger.txt", "Ärger.txt", "2024-03-05T14:07:09.5+08:00",
                expires_at="2999-01-01T00:00:00Z")
SEEDED = [REPORT, PHOTOS, REMOTE, OLD_OFF, NEWEST]
NEWEST_FIRST = [NEWEST, OLD_OFF, PHOTOS, REMOTE, REPORT]


@pytest.fixture
def owner(start_service, tmp_path):
    root = tmp_path / "oxaapp"
    (root / "var").mkdir(parents=True)
    (root / "var" / "shares.json").write_text(json.dumps({"shares": {s["id"]: s for s in SEEDED}}))
    return start_service(env=TRUSTED, root=root)


def stored(service):
    return json.loads((service.root / "var" / "shares.json").read_text())["shares"]


def store_bytes(service):
    return (service.root / "var" / "shares.json").read_bytes()


def home(service, query=None, headers=None):
    path = "/" if query is None else "/?q=" + query
    reply = service.get(path, headers={**OWNER, **(headers or {})})
    assert reply.status == 200
    assert reply.header("Content-Type") == "text/html; charset=utf-8"
    return reply


def rows(reply):
    """One dict per listed share, in page order."""
    found = []
    for chunk in reply.text.split('<div class="table-row">')[1:]:
        link = re.search(r'<a class="link text-wrap" href="/s/(\w+)" data-share-path="/s/(\w+)">(.*?)</a>', chunk)
        size, created = re.findall(r'<span class="no-wrap">([^<]*)</span>', chunk)
        badge = re.search(r'<span class="badge (\w+)">(.*?)</span>', chunk)
        found.append({
            "id": link.group(1), "path_attr": link.group(2), "name": html.unescape(link.group(3)),
            "path": html.unescape(re.search(r'<span class="muted text-wrap">(.*?)</span>', chunk).group(1)),
            "kind": re.search(r"<span>(目录|文件)</span>", chunk).group(1), "size": size, "created": created,
            "badge": (badge.group(1), badge.group(2)),
            "toggle": re.search(r'name="action" value="(enable|disable)"', chunk).group(1),
            "delete": 'name="action" value="delete"' in chunk and "确认删除该分享？" in chunk,
        })
    return found


def search_value(reply):
    return html.unescape(re.search(r'<input type="search" name="q" placeholder="按名称、路径或 ID 搜索" value="([^"]*)">',
                                   reply.text).group(1))


def act(service, fields, headers=None, target="/share/action", **kw):
    return service.post_form(target, fields, headers={**OWNER, **(headers or {})}, **kw)


# --- the list -----------------------------------------------------------------------------------

def test_list_shows_every_share_newest_first(owner):
    listed = rows(home(owner))
    assert [row["id"] for row in listed] == [s["id"] for s in NEWEST_FIRST]
    assert all(row["path_attr"] == row["id"] for row in listed)
    assert [row["name"] for row in listed] == [s["name"] for s in NEWEST_FIRST]
    assert [row["path"] for row in listed] == [s["path"] for s in NEWEST_FIRST]
    assert all(row["delete"] for row in listed)


def test_row_cells_and_badges(owner):
    listed = {row["id"]: row for row in rows(home(owner))}
    expected = {
        NEWEST["id"]: ("文件", "10 B", "2024-03-05 14:07:09", ("ok", "可用"), "disable"),
        OLD_OFF["id"]: ("文件", "10 B", "2024-03-04 10:00:00", ("warn", "已过期"), "enable"),
        PHOTOS["id"]: ("目录", "3.0 KB", "2024-03-03 10:00:00", ("danger", "已禁用"), "enable"),
        REMOTE["id"]: ("文件", "10 B", "2024-03-02 10:00:00", ("warn", "已过期"), "disable"),
        REPORT["id"]: ("文件", "10 B", "2024-03-01 10:00:00", ("ok", "可用"), "disable"),
    }
    for id, (kind, size, created, badge, toggle) in expected.items():
        row = listed[id]
        assert (row["kind"], row["size"], row["created"], row["badge"], row["toggle"]) == \
               (kind, size, created, badge, toggle), id


@pytest.mark.parametrize("query, shown, expected", [
    ("%20Report%20", "Report", [PHOTOS, REPORT]),
    ("REPORTS%2FPH", "REPORTS/PH", [PHOTOS]),
    ("ABCD", "ABCD", [OLD_OFF]),
    ("example.COM", "example.COM", [REMOTE]),
    ("%D0%BE%D1%82%D1%87%D1%91%D1%82", "отчёт", [REMOTE]),
    ("%C3%84RGER", "ÄRGER", [NEWEST]),
    ("%C3%A4rger", "ärger", [NEWEST]),
    ("txt", "txt", [NEWEST, REPORT]),
    ("%20%20", "", NEWEST_FIRST),
    ("", "", NEWEST_FIRST),
])
def test_search_is_trimmed_and_case_insensitive(owner, query, shown, expected):
    reply = home(owner, query)
    assert search_value(reply) == shown
    assert [row["id"] for row in rows(reply)] == [s["id"] for s in expected]
    assert "暂无分享记录。" not in reply.text


@pytest.mark.parametrize("query", ["nothing-here", "text%2Fplain", "2099"])
def test_search_without_match_says_no_records(owner, query):
    reply = home(owner, query)
    assert rows(reply) == []
    assert '<p class="tip">暂无分享记录。</p>' in reply.text
    assert 'class="table"' not in reply.text


def test_empty_store_says_no_records(start_service):
    service = start_service(env=TRUSTED)
    reply = home(service)
    assert "暂无分享记录。" in reply.text
    assert rows(reply) == []


def test_shares_made_through_open_are_listed_newest_first(start_service):
    service = start_service(env=TRUSTED)
    for name in ("one.txt", "two.txt", "three.txt"):
        (service.root / "document" / name).write_text(name)
    ids = []
    for name in ("one.txt", "two.txt", "three.txt"):
        reply = act(service, {"path": name}, target="/open")
        assert reply.status == 303
        ids.append(reply.header("Location")[len("/s/"):])
    listed = rows(home(service))
    assert [row["id"] for row in listed] == ids[::-1]
    assert [row["id"] for row in rows(home(service, "O"))] == [ids[1], ids[0]]


@pytest.mark.parametrize("headers, source, register_link", [
    ({}, "127.0.0.1", False),
    ({"Host": "box.morla.test"}, "127.0.0.1", True),
    ({"X-Forwarded-Host": "Box.Morla.Test:8443"}, "127.0.0.1", True),
])
def test_page_frame_and_register_link(owner, headers, source, register_link):
    reply = home(owner, headers=headers)
    text = reply.text
    assert "<title>文件分享应用</title>" in text
    assert '<a class="ghost" href="/logout">退出登录</a>' in text
    assert ('href="/register">注册公网管理员账号</a>' in text) == register_link
    assert 'id="share-card" data-morla-only="1"' in text
    assert text.index('src="/static/oxa-file-picker.js"') < text.index('src="/static/app.js?v=20260612-2"')
    assert 'href="/static/style.css?v=20260612-2"' in text


@pytest.mark.parametrize("path", ["/favicon.ico", "/index.html", "/open/extra", "/share/action/x", "/loginx"])
def test_signed_in_unknown_paths_are_not_found(owner, path):
    reply = owner.get(path, headers=OWNER)
    assert reply.status == 404
    assert reply.header("Content-Type") == "text/plain; charset=utf-8"
    assert reply.text == "404 page not found\n"


# --- actions --------------------------------------------------------------------------------------

@pytest.mark.parametrize("share, action, disabled", [
    (REPORT, "disable", True),
    (PHOTOS, "enable", False),
    (PHOTOS, "disable", True),
    (REPORT, "enable", False),
    (OLD_OFF, "enable", False),
])
def test_toggle_changes_only_that_share(owner, share, action, disabled):
    before = stored(owner)
    reply = act(owner, {"id": f" {share['id']} ", "action": f" {action} "})
    assert reply.status == 303
    assert reply.header("Location") == "/"
    after = stored(owner)
    assert after[share["id"]]["disabled"] is disabled
    before[share["id"]]["disabled"] = disabled
    assert after == before


def test_actions_show_on_the_list(owner):
    act(owner, {"id": REPORT["id"], "action": "disable"})
    act(owner, {"id": PHOTOS["id"], "action": "enable"})
    listed = {row["id"]: row for row in rows(home(owner))}
    assert (listed[REPORT["id"]]["badge"], listed[REPORT["id"]]["toggle"]) == (("danger", "已禁用"), "enable")
    assert (listed[PHOTOS["id"]]["badge"], listed[PHOTOS["id"]]["toggle"]) == (("ok", "可用"), "disable")


def test_delete_removes_share_and_returns_to_referer(owner):
    referer = f"http://127.0.0.1:{owner.port}/?q=Report"
    reply = act(owner, {"id": REPORT["id"], "action": "delete"}, headers={"Referer": referer})
    assert reply.status == 303
    assert reply.header("Location") == referer
    assert REPORT["id"] not in stored(owner)
    assert len(stored(owner)) == len(SEEDED) - 1
    assert REPORT["id"] not in home(owner).text
    again = act(owner, {"id": REPORT["id"], "action": "delete"})
    assert again.status == 404


def test_body_fields_come_before_query(owner):
    reply = act(owner, {"id": REPORT["id"], "action": "disable"},
                target=f"/share/action?id={PHOTOS['id']}&action=delete")
    assert reply.status == 303
    assert stored(owner)[REPORT["id"]]["disabled"] is True
    assert PHOTOS["id"] in stored(owner)
    query_only = owner.request("POST", f"/share/action?id={PHOTOS['id']}&action=enable", headers=OWNER, body="")
    assert query_only.status == 303
    assert stored(owner)[PHOTOS["id"]]["disabled"] is False


@pytest.mark.parametrize("fields, status", [
    ({}, 400),
    ({"action": "delete"}, 400),
    ({"id": "   ", "action": "delete"}, 400),
    ({"id": REPORT["id"]}, 400),
    ({"id": REPORT["id"], "action": " "}, 400),
    ({"id": REPORT["id"], "action": "Disable"}, 400),
    ({"id": REPORT["id"], "action": "DELETE"}, 400),
    ({"id": REPORT["id"], "action": "remove"}, 400),
    ({"id": "ffff0000000000000000", "action": "Disable"}, 404),
    ({"id": "ffff0000000000000000", "action": "delete"}, 404),
    ({"id": REPORT["id"].upper(), "action": "delete"}, 404),
])
def test_bad_actions_change_nothing(owner, fields, status):
    before = store_bytes(owner)
    reply = act(owner, fields)
    assert reply.status == status
    assert reply.header("Content-Type") == "text/plain; charset=utf-8"
    assert reply.text == ("bad request\n" if status == 400 else "404 page not found\n")
    assert store_bytes(owner) == before


def test_unparsable_action_form_is_400(owner):
    before = store_bytes(owner)
    reply = owner.request("POST", "/share/action", body=f"id={REPORT['id']}&action=%zz",
                          headers={**OWNER, "Content-Type": "application/x-www-form-urlencoded"})
    assert reply.status == 400
    assert reply.text == "bad request\n"
    assert store_bytes(owner) == before


@pytest.mark.parametrize("method", ["GET", "PUT", "DELETE"])
def test_action_needs_post(owner, method):
    before = store_bytes(owner)
    reply = owner.request(method, f"/share/action?id={REPORT['id']}&action=delete", headers=OWNER, body="")
    assert reply.status == 405
    assert reply.body == b""
    assert store_bytes(owner) == before


@pytest.mark.parametrize("headers, source", [
    ({}, "127.0.0.1"),
    (OWNER, "127.0.0.2"),
    ({"X-VD-User-ID": " "}, "127.0.0.1"),
    ({"Cookie": "local_session=e30.AAAA"}, "127.0.0.1"),
])
def test_strangers_cannot_act(owner, headers, source):
    before = store_bytes(owner)
    for action in ("delete", "disable", "enable"):
        reply = owner.post_form("/share/action", {"id": REPORT["id"], "action": action},
                                headers=headers, source=source)
        assert reply.status == 303
        assert reply.header("Location") == "/login?next=%2Fshare%2Faction"
    assert store_bytes(owner) == before
