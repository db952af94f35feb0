"""The file answer agrees with nginx on a table of Range and conditional requests.

nginx serves the same bytes as /static/style.css from disk (ETags off, so both decide by the
modification time alone). Each server's own Last-Modified stands in for {lm}.
"""

import http.client
import shutil
import subprocess
import time

import pytest

from conftest import free_port

NGINX = shutil.which("nginx") or "/usr/sbin/nginx"

CASES = [
    {},
    {"Range": "bytes=0-8"},
    {"Range": "bytes=5-"},
    {"Range": "bytes=-7"},
    {"Range": "bytes=0-0"},
    {"Range": "bytes=3-999999999"},
    {"Range": "bytes=999999999-"},
    {"Range": "bytes=-0"},
    {"Range": "bytes=0-,0-"},
    {"Range": "items=0-5"},
    {"Range": "bytes=99999999999999999999999-"},
    {"If-Modified-Since": "{lm}"},
    {"If-Modified-Since": "Sat, 01 Jan 2000 00:00:00 GMT"},
    {"If-Modified-Since": "garbage"},
    {"If-Unmodified-Since": "Sat, 01 Jan 2000 00:00:00 GMT"},
    {"If-Unmodified-Since": "{lm}"},
    {"Range": "bytes=0-3", "If-Range": "{lm}"},
    {"Range": "bytes=0-3", "If-Range": "Sat, 01 Jan 2000 00:00:00 GMT"},
]


# A Range header that is not a byte-range set at all: nginx refuses it with 416, while we ignore
# it and send the whole file, which RFC 9110 allows and which resumable clients cope with better.
IGNORED_BY_US = [{"Range": "bytes=abc"}, {"Range": "bytes=5-2"}]


@pytest.fixture(scope="module")
def nginx(tmp_path_factory):
    if not shutil.which(NGINX) and not shutil.os.path.exists(NGINX):
        pytest.skip("nginx is not installed")
    root = tmp_path_factory.mktemp("nginx")
    (root / "www").mkdir()
    port = free_port()
    conf = root / "nginx.conf"
    conf.write_text(f"""
daemon off;
master_process off;
user root;
pid {root}/nginx.pid;
error_log {root}/error.log;
events {{ worker_connections 64; }}
http {{
    access_log off;
    types {{ text/css css; }}
    charset utf-8;
    charset_types text/css;
    etag off;
    server {{
        listen 127.0.0.1:{port};
        root {root}/www;
    }}
}}
""")
    process = subprocess.Popen([NGINX, "-c", str(conf), "-p", str(root)],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    yield root / "www", port
    process.terminate()
    process.wait(10)


def fetch(port, path, headers):
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    conn.request("GET", path, headers=headers)
    response = conn.getresponse()
    body = response.read()
    conn.close()
    return response.status, response.getheader("Content-Range"), body, response.getheader("Last-Modified")


def wait_for(port):
    for _ in range(100):
        try:
            return fetch(port, "/style.css", {})
        except OSError:
            time.sleep(0.05)
    raise RuntimeError("nginx did not start")


def test_answers_agree_with_nginx(service, nginx):
    www, port = nginx
    ours = fetch(service.port, "/static/style.css", {})
    (www / "style.css").write_bytes(ours[2])
    theirs = wait_for(port)
    for case in CASES:
        ours_headers = {k: v.replace("{lm}", ours[3]) for k, v in case.items()}
        theirs_headers = {k: v.replace("{lm}", theirs[3]) for k, v in case.items()}
        mine = fetch(service.port, "/static/style.css", ours_headers)
        other = fetch(port, "/style.css", theirs_headers)
        assert mine[0] == other[0], case
        assert mine[1] == other[1], case
        if mine[0] in (200, 206):
            assert mine[2] == other[2], case
    for case in IGNORED_BY_US:
        mine = fetch(service.port, "/static/style.css", case)
        assert (mine[0], mine[2]) == (200, ours[2]), case
        assert fetch(port, "/style.css", case)[0] == 416, case
