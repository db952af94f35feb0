"""Start-up: environment dump, stores, listening line, fatal starts."""

from conftest import run_to_exit


def test_environment_dump_is_sorted_and_masks_secrets(start_service):
    service = start_service(env={
        "OIDC_CLIENT_SECRET": "hunter2", "MY_API_KEY": "k-123", "DB_PASSWORD": "pw",
        "ZZ_PLAIN": "visible", "AA_PLAIN": "first"})
    lines = service.lines
    assert lines[0] == "environment variables:"
    dump = lines[1:lines.index(next(l for l in lines if l.startswith("listening on")))]
    entries = [l for l in dump if "=" in l]
    assert entries == sorted(entries)
    assert "AA_PLAIN=first" in entries and "ZZ_PLAIN=visible" in entries
    text = "\n".join(lines)
    for secret in ("hunter2", "k-123", "=pw"):
        assert secret not in text
    assert any(l.startswith("OIDC_CLIENT_SECRET=") for l in entries)
    assert lines[-1] == f"listening on 127.0.0.1:{service.port}"


def test_missing_store_starts_empty_without_creating_files(start_service, tmp_path):
    service = start_service()
    assert service.get("/static/style.css").status == 200
    assert not (service.root / "var" / "shares.json").exists()
    assert not (service.root / "var" / "users.json").exists()


def test_broken_share_store_stops_start_and_is_left_alone(tmp_path):
    var = tmp_path / "var"
    var.mkdir()
    broken = '{"shares": {"abc": '
    (var / "shares.json").write_text(broken)
    result = run_to_exit(tmp_path)
    assert result.returncode != 0
    assert result.stderr.strip()
    assert not any(l.startswith("listening on") for l in result.stdout.splitlines())
    assert (var / "shares.json").read_text() == broken


def test_unreadable_store_is_fatal(tmp_path):
    (tmp_path / "var" / "users.json").mkdir(parents=True)
    result = run_to_exit(tmp_path)
    assert result.returncode != 0
    assert "users.json" in result.stderr


def test_port_taken_is_fatal(service, tmp_path):
    result = run_to_exit(tmp_path, env={"OXA_LISTEN": f"127.0.0.1:{service.port}"})
    assert result.returncode != 0
    assert result.stderr.strip()


def test_bad_trusted_proxy_setting_is_fatal(tmp_path):
    result = run_to_exit(tmp_path, env={"OXA_TRUSTED_PROXIES": "10.0.0.0/99"})
    assert result.returncode != 0
    assert "10.0.0.0/99" in result.stderr
