"""The open page and share creation at /open: page states, refusals, and the stored share."""

import datetime
import hashlib
import html
import json
import os
import re
import zoneinfo
from urllib.parse import urlencode

import pytest

TRUSTED = {"OXA_TRUSTED_PROXIES": "127.0.0.1"}
OWNER = {"X-VD-User-ID": "owner"}
SHARE_LOCATION = re.compile(r"/s/[0-9a-f]{20}")
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR"


@pytest.fixture
def owner(start_service):
    return start_service(env={**TRUSTED, "TZ": "UTC0"})


@pytest.fixture
def docs(owner):
    return owner.root / "document"


def write(path, content=b"x"):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(content)
    return path


def open_page(service, **query):
    return service.get("/open?" + urlencode(query), headers=OWNER)


def post_open(service, fields, target="/open"):
    return service.post_form(target, fields, headers=OWNER)


def post_json(service, value, content_type="application/json"):
    return service.request("POST", "/open", body=json.dumps(value),
                           headers={**OWNER, "Content-Type": content_type})


def shares_bytes(service):
    path = service.root / "var" / "shares.json"
    return path.read_bytes() if path.exists() else None


def shares(service):
    return json.loads(shares_bytes(service) or b'{"shares": {}}')["shares"]


def created(service, reply):
    """The stored record of a share that a POST made."""
    assert reply.status == 303, page_message(reply)
    location = reply.header("Location")
    assert SHARE_LOCATION.fullmatch(location), location
    return shares(service)[location[len("/s/"):]]


def page_message(reply):
    found = re.search(r'<section class="notice">(.*?)</section>', reply.text, re.S)
    return html.unescape(found.group(1)) if found else None


def detail(reply, label):
    found = re.search(rf"<dt>{label}</dt>\s*<dd[^>]*>(.*?)</dd>", reply.text, re.S)
    return html.unescape(found.group(1)) if found else None


def hidden(reply):
    return {name: html.unescape(value)
            for name, value in re.findall(r'<input type="hidden" name="(\w+)" value="([^"]*)">', reply.text)}


RFC3339 = re.compile(r"(\d{4}-\d\d-\d\d)T(\d\d:\d\d:\d\d)(\.\d+)?(Z|[+-]\d\d:\d\d)")


def split_time(text):
    """The local date, and the time of day with its fraction and zone, of an RFC 3339 text."""
    m = RFC3339.fullmatch(text)
    assert m, text
    return datetime.date.fromisoformat(m[1]), m[2] + (m[3] or "") + m[4]


def instant(text):
    """The moment to the second, and the fraction digits, of an RFC 3339 text."""
    m = RFC3339.fullmatch(text)
    assert m, text
    zone = "+00:00" if m[4] == "Z" else m[4]
    return datetime.datetime.fromisoformat(f"{m[1]}T{m[2]}{zone}"), m[3] or ""


def add_months(day, months):
    """Calendar months later; a day the target month lacks runs over into the next month."""
    index = day.year * 12 + day.month - 1 + months
    return datetime.date(index // 12, index % 12 + 1, 1) + datetime.timedelta(days=day.day - 1)


# --- the page -----------------------------------------------------------------------------------

def test_page_without_path_waits_for_one(owner):
    reply = owner.get("/open", headers=OWNER)
    assert reply.status == 200
    assert reply.header("Content-Type") == "text/html; charset=utf-8"
    assert "<h2>等待路径</h2>" in reply.text
    assert "请使用 ?file= 传入文件或目录路径。" in reply.text
    assert page_message(reply) is None
    assert 'name="password"' not in reply.text


@pytest.mark.parametrize("query, shown", [
    ({"file": "a.txt", "path": "b.txt"}, "a.txt"),
    ({"file": "   ", "path": "b.txt"}, "b.txt"),
    ({"path": " b.txt "}, "b.txt"),
])
def test_file_key_wins_over_path(owner, docs, query, shown):
    write(docs / "a.txt", b"aaa")
    write(docs / "b.txt", b"bbbbb")
    reply = open_page(owner, **query)
    assert detail(reply, "名称") == shown
    assert hidden(reply)["path"] == shown


def test_page_for_local_file(owner, docs):
    target = write(docs / "papers" / "Report.pdf", b"not really a pdf" * 100)
    os.utime(target, (1709647629, 1709647629))  # 2024-03-05 14:07:09 UTC
    reply = open_page(owner, file="/papers/Report.pdf")
    assert reply.status == 200
    assert page_message(reply) is None
    assert detail(reply, "名称") == "Report.pdf"
    assert detail(reply, "类型") == "文件"
    assert detail(reply, "大小") == "1.6 KB"
    assert detail(reply, "修改时间") == "2024-03-05 14:07:09"
    assert detail(reply, "MIME") == "application/pdf"
    assert hidden(reply) == {"path": "/papers/Report.pdf", "name": "Report.pdf", "size": "1600",
                             "mime": "application/pdf", "mod_time": "2024-03-05T14:07:09Z", "is_dir": "0"}
    assert 'value="1" checked' in reply.text


def test_page_for_directory_sums_files_below(owner, docs):
    write(docs / "photos" / "a.bin", b"a" * 1000)
    write(docs / "photos" / "deep" / "er" / "b.bin", b"b" * 2072)
    reply = open_page(owner, file="photos")
    assert detail(reply, "名称") == "photos"
    assert detail(reply, "类型") == "目录"
    assert detail(reply, "MIME") == "inode/directory"
    assert detail(reply, "大小") == "3.0 KB"
    assert hidden(reply)["size"] == "3072"
    assert hidden(reply)["is_dir"] == "1"


@pytest.mark.parametrize("path", [
    "missing.txt",
    "../outside.txt",
    "/../../outside.txt",
    "{root}/documentX/secret.txt",
    "{root}/outside.txt",
])
def test_page_for_missing_or_escaping_path(owner, docs, path):
    write(owner.root / "outside.txt", b"secret")
    write(owner.root / "documentX" / "secret.txt", b"secret")
    reply = open_page(owner, file=path.format(root=owner.root))
    assert reply.status == 200
    assert "no such file or directory" in page_message(reply)
    assert detail(reply, "名称") == ""
    assert {k: v for k, v in hidden(reply).items() if k != "path"} == {
        "name": "", "size": "0", "mime": "", "mod_time": "0001-01-01T00:00:00Z", "is_dir": "0"}


@pytest.mark.parametrize("path", ["a.txt", "/a.txt", "//a.txt", "./x/../a.txt", " a.txt ", "{root}/document/a.txt"])
def test_paths_map_under_document_root(owner, docs, path):
    write(docs / "a.txt", b"abc")
    reply = open_page(owner, file=path.format(root=owner.root))
    assert page_message(reply) is None
    assert detail(reply, "名称") == "a.txt"
    assert hidden(reply)["size"] == "3"


@pytest.mark.parametrize("path", [".", "/", "{root}/document"])
def test_root_itself_is_a_directory_share(owner, docs, path):
    write(docs / "a.txt", b"abc")
    reply = open_page(owner, file=path.format(root=owner.root))
    assert detail(reply, "名称") == "document"
    assert detail(reply, "类型") == "目录"
    assert hidden(reply)["size"] == "3"


def test_page_follows_symlink_inside_root(owner, docs):
    write(docs / "real" / "target.txt", b"t" * 300)
    os.symlink("real/target.txt", docs / "link.txt")
    reply = open_page(owner, file="link.txt")
    assert page_message(reply) is None
    assert detail(reply, "名称") == "link.txt"
    assert hidden(reply)["size"] == "300"


@pytest.mark.parametrize("query, message, name, size, mime, kind", [
    ({"path": "https://example.com/files/report.pdf", "is_dir": "1"},
     "远程路径缺少元数据，请从文件选择器进入", "", "0 B", "", "文件"),
    ({"path": "https://example.com/files/report.pdf", "size": "2048"},
     None, "report.pdf", "2.0 KB", "", "文件"),
    ({"path": "http://example.com/a%20b.pdf?x=1#y", "mime": "application/pdf"},
     None, "a b.pdf", "0 B", "application/pdf", "文件"),
    ({"path": "https://example.com/dir/", "name": " Photos ", "is_dir": "yes"},
     None, "Photos", "0 B", "inode/directory", "目录"),
    ({"file": "https://example.com/x.bin", "mod_time": "2024-03-05T14:07:09+08:00"},
     None, "x.bin", "0 B", "", "文件"),
])
def test_page_for_remote_path(owner, query, message, name, size, mime, kind):
    reply = open_page(owner, **query)
    assert reply.status == 200
    assert page_message(reply) == message
    assert detail(reply, "名称") == name
    assert detail(reply, "大小") == size
    assert detail(reply, "MIME") == mime
    assert detail(reply, "类型") == kind


def test_remote_page_keeps_time_zone_of_query(owner):
    reply = open_page(owner, path="https://example.com/x.bin", mod_time="2024-03-05T14:07:09.5+08:00")
    assert detail(reply, "修改时间") == "2024-03-05 14:07:09"
    assert hidden(reply)["mod_time"] == "2024-03-05T14:07:09+08:00"


def test_wrong_method_is_405(owner):
    for method in ("PUT", "DELETE", "PATCH"):
        reply = owner.request(method, "/open", headers=OWNER, body="")
        assert reply.status == 405, method
        assert reply.body == b""


# --- creating shares ------------------------------------------------------------------------------

def test_post_creates_share_from_page_fields(owner, docs):
    write(docs / "papers" / "Report.pdf", b"%PDF-1.4 " * 10)
    page = open_page(owner, file="papers/Report.pdf")
    fields = {**hidden(page), "password": "", "expire_value": "", "expire_unit": "hours", "allow_download": "1"}
    share = created(owner, post_open(owner, fields))
    assert list(share) == ["id", "path", "name", "is_dir", "size", "mod_time", "mime", "created_at",
                           "disabled", "allow_download"]
    assert share["path"] == "papers/Report.pdf"
    assert share["name"] == "Report.pdf"
    assert share["is_dir"] is False and share["disabled"] is False and share["allow_download"] is True
    assert share["size"] == 90
    assert share["mime"] == "application/pdf"
    stamp = int((docs / "papers" / "Report.pdf").stat().st_mtime)
    assert instant(fields["mod_time"]) == (instant(share["mod_time"])[0], "")
    assert instant(share["mod_time"])[0].timestamp() == stamp


def test_post_stores_password_digest_only(owner, docs):
    write(docs / "a.txt")
    share = created(owner, post_open(owner, {"path": "a.txt", "password": " 123456 "}))
    assert share["password_hash"] == hashlib.sha256(b"123456").hexdigest()
    assert re.fullmatch(r"[0-9a-f]{64}", share["password_hash"])
    assert b"123456" not in shares_bytes(owner).replace(share["password_hash"].encode(), b"")


def test_directory_share_counts_links_by_their_own_size(owner, docs):
    write(docs / "photos" / "a.bin", b"a" * 1000)
    write(docs / "photos" / "deep" / "b.bin", b"b" * 24)
    write(docs / "big.bin", b"z" * 100000)
    os.symlink("../big.bin", docs / "photos" / "link")
    share = created(owner, post_open(owner, {"path": "/photos/", "mime": "text/plain"}))
    assert share["is_dir"] is True
    assert share["mime"] == "inode/directory"
    assert share["size"] == 1000 + 24 + len("../big.bin")
    assert share["name"] == "photos"


def test_symlink_inside_root_is_shared_with_target_content(owner, docs):
    write(docs / "real" / "data", PNG_SIGNATURE + b"\x00" * 50)
    os.symlink("real/data", docs / "picture")
    share = created(owner, post_open(owner, {"path": "picture"}))
    assert share["name"] == "picture"
    assert share["size"] == len(PNG_SIGNATURE) + 50
    assert share["mime"] == "image/png"


@pytest.mark.parametrize("fields, allowed", [
    ({}, True),
    ({"allow_download": "1"}, True),
    ({"allow_download": "0"}, False),
    ({"allow_download": "off"}, False),
])
def test_download_permission(owner, docs, fields, allowed):
    write(docs / "a.txt")
    assert created(owner, post_open(owner, {"path": "a.txt", **fields}))["allow_download"] is allowed


def test_body_field_comes_before_query(owner, docs):
    write(docs / "a.txt")
    write(docs / "b.txt")
    assert created(owner, post_open(owner, {"path": "a.txt"}, target="/open?path=b.txt"))["name"] == "a.txt"
    assert created(owner, post_open(owner, {"password": "1"}, target="/open?path=b.txt"))["name"] == "b.txt"
    multipart = owner.request("POST", "/open?path=b.txt", headers={
        **OWNER, "Content-Type": "multipart/form-data; boundary=xyz"},
        body='--xyz\r\nContent-Disposition: form-data; name="path"\r\n\r\na.txt\r\n--xyz--\r\n')
    assert created(owner, multipart)["name"] == "b.txt"


@pytest.mark.parametrize("fields, message", [
    ({"path": ""}, "必须提供文件或目录路径"),
    ({"file": "a.txt"}, "必须提供文件或目录路径"),
    ({"path": "a.txt", "password": "密码好"}, "密码长度必须为 1-6 位"),
    ({"path": "a.txt", "password": "1234567"}, "密码长度必须为 1-6 位"),
    ({"path": "a.txt", "expire_value": "0"}, "过期时间必须为正整数，不填则永不过期"),
    ({"path": "a.txt", "expire_value": "-3", "expire_unit": "days"}, "过期时间必须为正整数，不填则永不过期"),
    ({"path": "a.txt", "expire_value": "1.5"}, "过期时间必须为正整数，不填则永不过期"),
    ({"path": "a.txt", "expire_value": "5", "expire_unit": "weeks"}, "过期时间单位必须为 小时、天 或 月"),
    ({"path": "a.txt", "expire_value": "87601", "expire_unit": "hours"}, "过期时间（小时）最大不能超过 87600"),
    ({"path": "a.txt", "expire_value": "87601"}, "过期时间（小时）最大不能超过 87600"),
    ({"path": "a.txt", "expire_value": "3651", "expire_unit": "days"}, "过期时间（天）最大不能超过 3650"),
    ({"path": "a.txt", "expire_value": "121", "expire_unit": "months"}, "过期时间（月）最大不能超过 120"),
    ({"path": "a.txt", "expire_hours": "abc"}, "过期时间必须为正整数，不填则永不过期"),
    ({"path": "a.txt", "expire_value": "2", "expire_hours": "abc"}, "过期时间必须为正整数，不填则永不过期"),
    ({"path": "https://example.com/x.pdf"}, "无法读取文件信息"),
    ({"path": "missing.txt"}, "no such file or directory"),
    ({"path": "../outside.txt"}, "no such file or directory"),
    ({"path": "{root}/documentX/secret.txt"}, "no such file or directory"),
])
def test_form_refusals_show_page_and_store_nothing(owner, docs, fields, message):
    write(docs / "a.txt")
    write(owner.root / "outside.txt")
    write(owner.root / "documentX" / "secret.txt")
    before = shares_bytes(owner)
    fields = {k: v.format(root=owner.root) for k, v in fields.items()}
    reply = post_open(owner, fields)
    assert reply.status == 200
    assert reply.header("Content-Type") == "text/html; charset=utf-8"
    assert message in page_message(reply)
    assert "<h2>等待路径</h2>" in reply.text
    assert shares_bytes(owner) == before


def test_refused_post_shows_page_of_query_path(owner, docs):
    write(docs / "a.txt", b"abc")
    reply = post_open(owner, {"path": "a.txt", "password": "1234567"}, target="/open?file=a.txt")
    assert page_message(reply) == "密码长度必须为 1-6 位"
    assert detail(reply, "名称") == "a.txt"
    assert shares_bytes(owner) is None


@pytest.mark.parametrize("body, content_type, message", [
    ({"path": "a.txt", "expire_hours": 9223372036854775807}, "application/json", "过期时间超出可表示的范围"),
    ({"path": "a.txt", "expire_value": 9223372036854775807, "expire_unit": "months"}, "application/json",
     "过期时间（月）最大不能超过 120"),
    ({"path": "a.txt", "expire_hours": -1}, "application/json", "过期时间必须为正整数，不填则永不过期"),
    ({"path": "a.txt", "size": "12"}, "application/json", "size"),
    ({"path": "a.txt", "expire_hours": 1.5}, "application/json", "expire_hours"),
    ({"path": "a.txt", "ModTime": "yesterday"}, "application/json", "ModTime"),
    ({"path": "a.txt"}, "Application/JSON", "必须提供文件或目录路径"),
    ({"path": "https://example.com/r.pdf"}, "application/json", "无法读取文件信息"),
])
def test_json_refusals(owner, docs, body, content_type, message):
    write(docs / "a.txt")
    reply = post_json(owner, body, content_type)
    assert reply.status == 200
    assert message in page_message(reply)
    assert shares_bytes(owner) is None


@pytest.mark.parametrize("raw", ["", "not json", "[1, 2]", '"text"'])
def test_json_body_that_is_no_object_is_refused(owner, raw):
    reply = owner.request("POST", "/open", body=raw, headers={**OWNER, "Content-Type": "application/json"})
    assert reply.status == 200
    assert page_message(reply)
    assert shares_bytes(owner) is None


def test_form_with_huge_expire_hours_is_refused(owner, docs):
    write(docs / "a.txt")
    reply = post_open(owner, {"path": "a.txt", "expire_hours": "99999999999999"})
    assert page_message(reply) == "过期时间超出可表示的范围"
    assert shares_bytes(owner) is None


def test_json_with_charset_and_remote_metadata(owner):
    body = {"path": "https://example.com/files/Report%202024.pdf?sig=1", "size": 2048,
            "mime": "application/pdf", "modtime": "2024-03-05T14:07:09+08:00",
            "allow_download": False, "password": "abc", "expire_hours": 0, "unknown": [1]}
    share = created(owner, post_json(owner, body, "application/json; charset=utf-8"))
    assert share["path"] == body["path"]
    assert share["name"] == "Report 2024.pdf"
    assert share["size"] == 2048
    assert share["mime"] == "application/pdf"
    assert share["mod_time"] == "2024-03-05T14:07:09+08:00"
    assert share["allow_download"] is False
    assert share["password_hash"] == hashlib.sha256(b"abc").hexdigest()
    assert "expires_at" not in share


@pytest.mark.parametrize("raw", [
    '{"PATH": "a.txt"}',
    '{"path": "a.txt"} trailing words are never read',
    '{"Path": "a.txt", "allow_download": null, "name": null}',
])
def test_json_spellings_accepted(owner, docs, raw):
    write(docs / "a.txt")
    reply = owner.request("POST", "/open", body=raw, headers={**OWNER, "Content-Type": "application/json"})
    share = created(owner, reply)
    assert (share["path"], share["name"], share["allow_download"]) == ("a.txt", "a.txt", True)


def test_json_remote_directory_takes_request_size(owner):
    share = created(owner, post_json(owner, {"path": "http://example.com/d/", "name": "d", "is_dir": True,
                                             "size": 77, "mime": "text/plain"}))
    assert (share["is_dir"], share["size"], share["mime"]) == (True, 77, "inode/directory")


@pytest.mark.parametrize("fields", [
    {"expire_value": ""},
    {"expire_value": "", "expire_unit": "weeks"},
])
def test_no_expiry_when_value_empty(owner, docs, fields):
    write(docs / "a.txt")
    assert "expires_at" not in created(owner, post_open(owner, {"path": "a.txt", **fields}))


def test_json_zero_expiry_means_none(owner, docs):
    write(docs / "a.txt")
    share = created(owner, post_json(owner, {"path": "a.txt", "expire_value": 0, "expire_hours": 0}))
    assert "expires_at" not in share


@pytest.mark.parametrize("fields, hours", [
    ({"expire_value": "5"}, 5),
    ({"expire_value": "87600", "expire_unit": "hours"}, 87600),
    ({"expire_value": "2", "expire_unit": "  DAYS "}, 48),
    ({"expire_value": "3650", "expire_unit": "days"}, 3650 * 24),
    ({"expire_hours": "48"}, 48),
    ({"expire_value": "1", "expire_unit": "days", "expire_hours": "5"}, 24),
])
def test_expiry_in_hours_and_days(owner, docs, fields, hours):
    write(docs / "a.txt")
    share = created(owner, post_open(owner, {"path": "a.txt", **fields}))
    created_at, created_fraction = instant(share["created_at"])
    expires_at, expires_fraction = instant(share["expires_at"])
    assert expires_fraction == created_fraction
    assert expires_at - created_at == datetime.timedelta(hours=hours)


@pytest.mark.parametrize("tz, zone", [("UTC0", "Z"), ("XST-8", "+08:00"), ("YST5", "-05:00")])
@pytest.mark.parametrize("months", [1, 13, 120])
def test_expiry_in_months_follows_calendar(start_service, tz, zone, months):
    service = start_service(env={**TRUSTED, "TZ": tz})
    write(service.root / "document" / "a.txt")
    share = created(service, post_open(service, {"path": "a.txt", "expire_value": str(months),
                                                 "expire_unit": "Months"}))
    created_day, created_clock = split_time(share["created_at"])
    expires_day, expires_clock = split_time(share["expires_at"])
    assert created_clock.endswith(zone)
    assert expires_clock == created_clock
    assert expires_day == add_months(created_day, months)


def zone_text(moment):
    minutes = int(moment.utcoffset().total_seconds()) // 60
    return "Z" if minutes == 0 else f"{'+' if minutes > 0 else '-'}{abs(minutes) // 60:02d}:{abs(minutes) % 60:02d}"


@pytest.mark.parametrize("months", [3, 6, 9])
def test_months_keep_wall_clock_in_daylight_saving_zone(start_service, months):
    berlin = zoneinfo.ZoneInfo("Europe/Berlin")
    service = start_service(env={**TRUSTED, "TZ": "Europe/Berlin"})
    write(service.root / "document" / "a.txt")
    share = created(service, post_open(service, {"path": "a.txt", "expire_value": str(months),
                                                 "expire_unit": "months"}))
    created_day, created_clock = split_time(share["created_at"])
    clock = created_clock[:-6]
    target_day = add_months(created_day, months)
    wall = datetime.datetime.combine(target_day, datetime.time.fromisoformat(clock[:8]), tzinfo=berlin)
    assert share["expires_at"] == f"{target_day.isoformat()}T{clock}{zone_text(wall)}"


def test_hours_count_real_time_in_daylight_saving_zone(start_service):
    berlin = zoneinfo.ZoneInfo("Europe/Berlin")
    service = start_service(env={**TRUSTED, "TZ": "Europe/Berlin"})
    write(service.root / "document" / "a.txt")
    share = created(service, post_open(service, {"path": "a.txt", "expire_value": "4380"}))
    created_at, created_fraction = instant(share["created_at"])
    expires_at, expires_fraction = instant(share["expires_at"])
    assert expires_at - created_at == datetime.timedelta(hours=4380)
    assert expires_fraction == created_fraction
    assert share["expires_at"].endswith(zone_text(expires_at.astimezone(berlin)))


def test_share_ids_are_fresh(owner, docs):
    write(docs / "a.txt")
    ids = {post_open(owner, {"path": "a.txt"}).header("Location") for _ in range(5)}
    assert len(ids) == 5
    assert set(shares(owner)) == {location[3:] for location in ids}
    assert all(SHARE_LOCATION.fullmatch(location) for location in ids)


def test_sniffed_and_extension_types(owner, docs):
    write(docs / "data", PNG_SIGNATURE + b"\x00" * 20)
    write(docs / "doc.pdf", b"plain text, not a pdf")
    write(docs / "notes", b"just some words\n")
    write(docs / "empty", b"")
    expected = {"data": "image/png", "doc.pdf": "application/pdf", "notes": "text/plain; charset=utf-8",
                "empty": "text/plain; charset=utf-8"}
    for name, mime in expected.items():
        assert created(owner, post_open(owner, {"path": name}))["mime"] == mime, name
        assert detail(open_page(owner, file=name), "MIME") == mime, name
