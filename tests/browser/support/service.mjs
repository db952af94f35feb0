// Starts the real program on a free loopback port with its own OXA_ROOT, for one test.
import { spawn } from "node:child_process";
import { mkdir, mkdtemp, rm, writeFile } from "node:fs/promises";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const REPO = resolve(dirname(fileURLToPath(import.meta.url)), "../../..");
const BINARY = process.env.OXA_BINARY || join(REPO, "build", "oxa-file-share");
// Sanitizer builds start slowly.
const START_TIMEOUT_MS = 30_000;
const STOP_TIMEOUT_MS = 10_000;

function freePort() {
  return new Promise((resolvePort, reject) => {
    const probe = createServer();
    probe.once("error", reject);
    probe.listen(0, "127.0.0.1", () => {
      const { port } = probe.address();
      probe.close(() => resolvePort(port));
    });
  });
}

// Shares are written straight into the store's file, so a test needs no sign-in round trip
// to have rows on the home page.
async function writeShares(root, shares) {
  const byId = Object.fromEntries(shares.map((share) => [share.id, share]));
  await mkdir(join(root, "var"), { recursive: true });
  await writeFile(join(root, "var", "shares.json"), JSON.stringify({ shares: byId }));
}

function waitForListening(child, output) {
  return new Promise((resolveStart, reject) => {
    const timer = setTimeout(() => reject(new Error(`service did not start:\n${output.text}`)), START_TIMEOUT_MS);
    const onData = (chunk) => {
      output.text += chunk;
      if (output.text.includes("listening on")) {
        clearTimeout(timer);
        resolveStart();
      }
    };
    child.stdout.on("data", onData);
    child.stderr.on("data", (chunk) => (output.text += chunk));
    child.once("exit", (code, signal) => {
      clearTimeout(timer);
      reject(new Error(`service exited (${code ?? signal}) before listening:\n${output.text}`));
    });
  });
}

function stopChild(child) {
  if (child.exitCode !== null || child.signalCode !== null) {
    return Promise.resolve();
  }
  return new Promise((resolveStop) => {
    const killer = setTimeout(() => child.kill("SIGKILL"), STOP_TIMEOUT_MS);
    child.once("exit", () => {
      clearTimeout(killer);
      resolveStop();
    });
    child.kill("SIGTERM");
  });
}

// Starts the program and registers its stop (and the removal of its root) with the test `t`.
// `env` adds or overrides settings; `shares` pre-fills the share store.
export async function startService(t, { env = {}, shares = [] } = {}) {
  const root = await mkdtemp(join(tmpdir(), "oxa-browser-"));
  await mkdir(join(root, "document"), { recursive: true });
  await writeShares(root, shares);
  const port = await freePort();
  const childEnv = {
    PATH: process.env.PATH || "/usr/bin:/bin",
    OXA_ROOT: root,
    OXA_LISTEN: `127.0.0.1:${port}`,
    OXA_PLATFORM_DOMAIN: "localhost",
    ...env,
  };
  for (const name of ["ASAN_OPTIONS", "UBSAN_OPTIONS"]) {
    if (process.env[name]) childEnv[name] = process.env[name];
  }
  const child = spawn(BINARY, [], { env: childEnv, stdio: ["ignore", "pipe", "pipe"] });
  const output = { text: "" };
  t.after(async () => {
    await stopChild(child);
    await rm(root, { recursive: true, force: true });
  });
  await waitForListening(child, output);
  return {
    port,
    // The host decides whether the browser is on the platform's domain.
    origin: (host) => `http://${host}:${port}`,
    url: (host, path = "/") => `http://${host}:${port}${path}`,
  };
}
