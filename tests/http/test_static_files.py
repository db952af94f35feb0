"""Embedded static files: content types, ranges, conditional requests, HEAD."""

import email.utils
import re

import pytest


@pytest.fixture
def style(service):
    whole = service.get("/static/style.css")
    assert whole.status == 200
    return whole


def test_whole_file_with_validators(service, style):
    assert style.header("Content-Type") == "text/css; charset=utf-8"
    assert style.header("Accept-Ranges") == "bytes"
    assert int(style.header("Content-Length")) == len(style.body) > 1000
    assert email.utils.parsedate_to_datetime(style.header("Last-Modified"))
    assert b"--accent: #1f6f54" in style.body


@pytest.mark.parametrize("spec, start, end", [
    ("bytes=0-8", 0, 8),
    ("bytes=10-", 10, None),
    ("bytes=-5", None, None),
    ("bytes=0-999999999", 0, None),
])
def test_single_range(service, style, spec, start, end):
    size = len(style.body)
    if spec == "bytes=-5":
        start, end = size - 5, size - 1
    end = size - 1 if end is None else end
    reply = service.get("/static/style.css", headers={"Range": spec})
    assert reply.status == 206
    assert reply.header("Content-Range") == f"bytes {start}-{end}/{size}"
    assert reply.body == style.body[start:end + 1]


def test_several_ranges_are_multipart(service, style):
    size = len(style.body)
    reply = service.get("/static/style.css", headers={"Range": "bytes=0-1,4-5"})
    assert reply.status == 206
    boundary = re.fullmatch(r"multipart/byteranges; boundary=(\S+)", reply.header("Content-Type")).group(1)
    assert int(reply.header("Content-Length")) == len(reply.body)
    parts = reply.body.split(b"--" + boundary.encode())
    assert parts[-1].strip() == b"--"
    bodies = [p.split(b"\r\n\r\n", 1) for p in parts[1:-1]]
    assert [h for h, _ in bodies][0].find(f"Content-Range: bytes 0-1/{size}".encode()) >= 0
    assert [b[:-2] for _, b in bodies] == [style.body[0:2], style.body[4:6]]
    assert all(b"Content-Type: text/css; charset=utf-8" in h for h, _ in bodies)


@pytest.mark.parametrize("name, spec", [
    ("not satisfiable - start past the end", "bytes=99999999-"),
    ("not satisfiable - empty suffix", "bytes=-0"),
])
def test_unsatisfiable_range(service, style, name, spec):
    reply = service.get("/static/style.css", headers={"Range": spec})
    assert reply.status == 416, name
    assert reply.header("Content-Range") == f"bytes */{len(style.body)}"


@pytest.mark.parametrize("name, spec", [
    ("garbage is ignored", "bytes=abc"),
    ("other units are ignored", "lines=1-2"),
    ("reversed range is ignored", "bytes=9-2"),
    ("amplifying ranges serve the file once", "bytes=0-,0-,0-"),
])
def test_range_served_whole(service, style, name, spec):
    reply = service.get("/static/style.css", headers={"Range": spec})
    assert reply.status == 200, name
    assert reply.body == style.body


def test_conditional_requests(service, style):
    modified = style.header("Last-Modified")
    earlier = "Mon, 01 Jan 2001 00:00:00 GMT"
    cases = [
        ({"If-Modified-Since": modified}, 304),
        ({"If-Modified-Since": earlier}, 200),
        ({"If-Modified-Since": "not a date"}, 200),
        ({"If-Unmodified-Since": earlier}, 412),
        ({"If-Unmodified-Since": modified}, 200),
        ({"Range": "bytes=0-3", "If-Range": modified}, 206),
        ({"Range": "bytes=0-3", "If-Range": earlier}, 200),
    ]
    for headers, status in cases:
        reply = service.get("/static/style.css", headers=headers)
        assert reply.status == status, headers
        if status == 304:
            assert reply.body == b""


def test_head_describes_without_body(service, style):
    reply = service.request("HEAD", "/static/style.css")
    assert reply.status == 200
    assert reply.body == b""
    assert int(reply.header("Content-Length")) == len(style.body)


def test_listing_and_missing_file(service):
    listing = service.get("/static/")
    assert listing.status == 200
    for name in (b"app.js", b"style.css"):
        assert name in listing.body
    missing = service.get("/static/nope.css")
    assert missing.status == 404
    assert missing.text == "404 page not found\n"
    assert missing.header("Content-Type") == "text/plain; charset=utf-8"
    assert missing.header("X-Content-Type-Options") == "nosniff"


def test_page_script_type(service):
    reply = service.get("/static/app.js")
    assert reply.status == 200
    assert reply.header("Content-Type") == "text/javascript; charset=utf-8"
