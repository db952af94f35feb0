"""Path dispatch: cleaned paths, subtree slashes, and the catch-all behind the sign-in gate."""

import pytest


@pytest.mark.parametrize("path, location", [
    ("/static", "/static/"),
    ("/static?x=1", "/static/?x=1"),
    ("/static/../open", "/open"),
    ("//static//style.css", "/static/style.css"),
    ("/static/./style.css?v=2", "/static/style.css?v=2"),
    ("/a/b/../../static/", "/static/"),
    ("/a/%2e%2e/open", "/open"),
])
def test_redirects_before_any_handler(service, path, location):
    reply = service.get(path)
    assert reply.status == 301
    assert reply.header("Location") == location


def test_gated_paths_send_strangers_to_login(service):
    for path in ("/", "/open", "/favicon.ico", "/nothing/here"):
        reply = service.get(path)
        assert reply.status == 303, path
        assert reply.header("Location").startswith("/login?next=")


def test_signed_in_unknown_path_is_not_found(start_service):
    service = start_service(env={"OXA_TRUSTED_PROXIES": "127.0.0.1"})
    reply = service.get("/favicon.ico", headers={"X-VD-User-ID": "owner"})
    assert reply.status == 404
    assert reply.text == "404 page not found\n"
