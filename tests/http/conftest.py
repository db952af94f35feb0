"""Starts the real program on a free port with its own OXA_ROOT, and talks to it over HTTP."""

import http.client
import os
import pathlib
import socket
import subprocess
import threading
import time

import pytest

REPO = pathlib.Path(__file__).resolve().parents[2]
BINARY = os.environ.get("OXA_BINARY") or str(REPO / "build" / "oxa-file-share")
START_TIMEOUT = 30  # seconds; sanitizer builds start slowly


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Reply:
    def __init__(self, response):
        self.status = response.status
        self.headers = response.msg
        self.body = response.read()

    def header(self, name):
        return self.headers.get(name)

    def header_all(self, name):
        return self.headers.get_all(name) or []

    @property
    def text(self):
        return self.body.decode("utf-8")


class Service:
    """One running program. `lines` collects its standard output."""

    def __init__(self, root, env):
        self.root = pathlib.Path(root)
        self.port = free_port()
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "OXA_ROOT": str(self.root),
            "OXA_LISTEN": f"127.0.0.1:{self.port}",
            "OXA_PLATFORM_DOMAIN": "morla.test",
        }
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
            if name in os.environ:
                self.env[name] = os.environ[name]
        self.env.update(env)
        self.lines = []
        self.errors = []
        self.process = None

    def start(self):
        self.process = subprocess.Popen(
            [BINARY], env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        listening = threading.Event()

        def pump(stream, sink, watch):
            for line in stream:
                sink.append(line.rstrip("\n"))
                if watch and line.startswith("listening on"):
                    listening.set()
            listening.set()

        threading.Thread(target=pump, args=(self.process.stdout, self.lines, True), daemon=True).start()
        threading.Thread(target=pump, args=(self.process.stderr, self.errors, False), daemon=True).start()
        listening.wait(START_TIMEOUT)
        deadline = time.time() + START_TIMEOUT
        while time.time() < deadline and self.process.poll() is None:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                return self
            except OSError:
                time.sleep(0.05)
        raise RuntimeError(f"service did not start: {self.lines} {self.errors}")

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)

    def request(self, method, path, headers=None, body=None, source="127.0.0.1"):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30,
                                          source_address=(source, 0))
        try:
            conn.putrequest(method, path, skip_host=True, skip_accept_encoding=True)
            headers = dict(headers or {})
            headers.setdefault("Host", f"127.0.0.1:{self.port}")
            if body is not None:
                body = body.encode() if isinstance(body, str) else body
                headers.setdefault("Content-Length", str(len(body)))
            for name, value in headers.items():
                conn.putheader(name, value)
            conn.endheaders(body)
            return Reply(conn.getresponse())
        finally:
            conn.close()

    def get(self, path, **kw):
        return self.request("GET", path, **kw)

    def post_form(self, path, fields, headers=None, **kw):
        from urllib.parse import urlencode
        headers = dict(headers or {})
        headers["Content-Type"] = "application/x-www-form-urlencoded"
        return self.request("POST", path, headers=headers, body=urlencode(fields), **kw)


def run_to_exit(root, env=None, timeout=30):
    """Runs the program expecting it to stop by itself (a fatal start)."""
    full_env = {"PATH": os.environ.get("PATH", ""), "OXA_ROOT": str(root),
                "OXA_LISTEN": f"127.0.0.1:{free_port()}"}
    full_env.update(env or {})
    return subprocess.run([BINARY], env=full_env, capture_output=True, text=True, timeout=timeout)


@pytest.fixture
def start_service(tmp_path):
    started = []

    def start(env=None, root=None):
        root = root or tmp_path / "oxaapp"
        (root / "document").mkdir(parents=True, exist_ok=True)
        service = Service(root, env or {}).start()
        started.append(service)
        return service

    yield start
    for service in started:
        service.stop()


@pytest.fixture
def service(start_service):
    return start_service()
