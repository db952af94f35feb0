"""Hostile or broken requests get a clean answer and never take the service down."""

import socket
import time


def raw_exchange(service, data, read_timeout=5):
    with socket.create_connection(("127.0.0.1", service.port), timeout=read_timeout) as sock:
        sock.sendall(data)
        chunks = []
        try:
            while True:
                chunk = sock.recv(65536)
                if not chunk:
                    break
                chunks.append(chunk)
        except socket.timeout:
            pass
        return b"".join(chunks)


def status_of(raw):
    return int(raw.split(b" ", 2)[1]) if raw.startswith(b"HTTP/1.1 ") else None


def test_malformed_requests_get_400(service):
    cases = [
        b"GARBAGE\r\n\r\n",
        b"GET /static/style.css HTTP/9.9\r\n\r\n",
        b"GET /%zz HTTP/1.1\r\nHost: x\r\n\r\n",
        b"GET /static/%00.css HTTP/1.1\r\nHost: x\r\n\r\n",
        b"GET /s?x=%zz HTTP/1.1\r\nHost: x\r\nBad Header\r\n\r\n",
    ]
    for data in cases:
        assert status_of(raw_exchange(service, data)) == 400, data
    assert service.get("/static/style.css").status == 200


def test_oversized_header_is_refused(service):
    data = b"GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + b"a" * 70000 + b"\r\n\r\n"
    assert status_of(raw_exchange(service, data)) == 431
    assert service.get("/static/style.css").status == 200


def test_client_leaving_mid_response_costs_nothing(service):
    for _ in range(20):
        with socket.create_connection(("127.0.0.1", service.port)) as sock:
            sock.sendall(b"GET /static/style.css HTTP/1.1\r\nHost: x\r\n\r\n")
            sock.recv(10)
    assert service.get("/static/style.css").status == 200


def test_keep_alive_serves_several_requests(service):
    one = b"GET /static/app.js HTTP/1.1\r\nHost: x\r\n\r\n"
    last = b"GET /static/app.js HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"
    raw = raw_exchange(service, one + one + last)
    assert raw.count(b"HTTP/1.1 200 OK") == 3


def eventually(probe, want, seconds=10):
    """The probe's answers until it gives `want` or time runs out; the last answer."""
    deadline = time.time() + seconds
    status = probe()
    while status != want and time.time() < deadline:
        time.sleep(0.05)
        status = probe()
    return status


def open_idle_connection(service, seconds=10):
    """A connection the service keeps open; one that was answered 503 (the harness's own start-up
    probe may still hold a slot for a moment) is replaced."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        sock = socket.create_connection(("127.0.0.1", service.port))
        sock.settimeout(0.3)
        try:
            sock.recv(1)
        except socket.timeout:
            return sock
        sock.close()
        time.sleep(0.05)
    raise AssertionError("no connection was kept open")


def test_connections_over_the_cap_are_refused_until_one_closes(start_service):
    service = start_service(env={"OXA_MAX_CONNECTIONS": "2"})
    idle = [open_idle_connection(service) for _ in range(2)]
    probe = lambda: status_of(raw_exchange(
        service, b"GET /static/app.js HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"))
    # Connection threads start and end a moment after the sockets do.
    assert eventually(probe, 503) == 503
    idle.pop().close()
    assert eventually(probe, 200) == 200
    for sock in idle:
        sock.close()
