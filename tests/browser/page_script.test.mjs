// The shared section of /static/app.js and the page rules of /static/style.css, in Chromium.
//
// The service runs with OXA_PLATFORM_DOMAIN=localhost, so http://localhost:<port>/ is the
// platform's own domain and http://127.0.0.1:<port>/ is "elsewhere"; each has its own storage.
// Pages with copy buttons are a small fixture served at /fixture/share on the service's own
// origin, loading the real script and style sheet from the service.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { launchChromium, newContext, openPage } from "./support/chromium.mjs";
import { startService } from "./support/service.mjs";

const PLATFORM = "localhost";
const ELSEWHERE = "127.0.0.1";
const STORAGE_KEY = "oxa_tunnel_public_url";
const SHARE_ID = "0123456789abcdef0123";
const SHARE_PATH = `/s/${SHARE_ID}`;
const TUNNEL = "https://tunnel.example.test";
const COPY_LABEL = "复制链接";
const HINT_TEXT = "请先启动 Tunnel 才可复制分享链接。";
const OPTIONS = { timeout: 60_000 };

const SIGNED_IN = { extraHTTPHeaders: { "X-VD-User-ID": "owner-1" } };
const GATEWAY_ENV = { OXA_TRUSTED_PROXIES: "127.0.0.1" };

function share(overrides = {}) {
  return {
    id: SHARE_ID,
    path: "/docs/report.pdf",
    name: "report.pdf",
    is_dir: false,
    size: 2048,
    mod_time: "2026-01-01T00:00:00Z",
    mime: "application/pdf",
    created_at: "2026-06-01T10:00:00Z",
    disabled: false,
    allow_download: true,
    ...overrides,
  };
}

const FIXTURE_HTML = `<!doctype html>
<html lang="zh-CN" data-platform-domain="${PLATFORM}">
<head>
  <meta charset="UTF-8">
  <meta name="viewport" content="width=device-width, initial-scale=1">
  <title>fixture</title>
  <link rel="stylesheet" href="/static/style.css">
</head>
<body>
  <div class="glow"></div>
  <main class="page">
    <section class="card">
      <a id="share-link" class="link" href="${SHARE_PATH}" data-share-path="${SHARE_PATH}">report.pdf</a>
      <div class="actions">
        <button type="button" id="copy-share" class="primary" data-copy-path="${SHARE_PATH}">${COPY_LABEL}</button>
        <button type="button" id="copy-plain" class="ghost" data-copy="plain text">复制</button>
      </div>
      <p id="hint-shown" class="hint copy-hint" data-copy-hint>${HINT_TEXT}</p>
      <p id="hint-hidden" class="hint copy-hint" data-copy-hint hidden>${HINT_TEXT}</p>
    </section>
    <section id="morla-only" class="card" data-morla-only="1" hidden>platform only</section>
    <div id="hidden-card" class="card" hidden>card</div>
    <div id="hidden-actions" class="actions" hidden>actions</div>
    <div id="hidden-grid" class="grid" hidden>grid</div>
    <a id="hidden-button" class="primary" href="/" hidden>button</a>
    <span id="hidden-badge" class="badge ok" hidden>badge</span>
    <div id="shown-card" class="card">card</div>
  </main>
  <script src="/static/app.js"></script>
</body>
</html>`;

// A context whose origin on `host` already remembers `storedURL` (none when empty).
async function contextWithStoredURL(t, browser, service, host, storedURL, options = {}) {
  const localStorage = storedURL ? [{ name: STORAGE_KEY, value: storedURL }] : [];
  const context = await newContext(t, browser, {
    ...options,
    storageState: { cookies: [], origins: [{ origin: service.origin(host), localStorage }] },
  });
  await context.route(service.url(host, "/fixture/share"), (route) =>
    route.fulfill({ status: 200, contentType: "text/html; charset=utf-8", body: FIXTURE_HTML }),
  );
  return context;
}

function readStoredURL(page) {
  return page.evaluate((key) => window.localStorage.getItem(key), STORAGE_KEY);
}

function copyState(page) {
  return page.evaluate(() => {
    const button = document.getElementById("copy-share");
    return {
      disabled: button.disabled,
      copy: button.getAttribute("data-copy"),
      hintsShown: [...document.querySelectorAll("[data-copy-hint]")].map(
        (hint) => getComputedStyle(hint).display !== "none",
      ),
    };
  });
}

function displayOf(page, selector) {
  return page.evaluate((s) => getComputedStyle(document.querySelector(s)).display, selector);
}

async function waitForText(page, selector, text) {
  await page.waitForFunction(
    ([s, expected]) => document.querySelector(s).textContent === expected,
    [selector, text],
    { polling: 20, timeout: 5_000 },
  );
}

async function waitForDialog(page) {
  const deadline = Date.now() + 5_000;
  while (page.dialogs.length === 0 && Date.now() < deadline) {
    await new Promise((resolveWait) => setTimeout(resolveWait, 20));
  }
}

let browser;
before(async () => {
  browser = await launchChromium();
});
after(() => browser?.close());

describe("platform domain", () => {
  test("the home page marks its root and shows platform-only cards on the platform domain only", OPTIONS, async (t) => {
    const service = await startService(t, { env: GATEWAY_ENV });
    const context = await newContext(t, browser, SIGNED_IN);
    for (const [host, onPlatform] of [[PLATFORM, true], [ELSEWHERE, false]]) {
      const page = await openPage(context, service.url(host));
      const morla = await page.evaluate(() => document.documentElement.getAttribute("data-morla"));
      assert.equal(morla, onPlatform ? "1" : null, `data-morla on ${host}`);
      assert.equal(await page.locator("#share-card").isVisible(), onPlatform, `share card on ${host}`);
      assert.deepEqual(page.scriptErrors, []);
    }
  });

  test("a platform-only element stays hidden elsewhere even when a script clears hidden", OPTIONS, async (t) => {
    const service = await startService(t);
    for (const [host, shownDisplay] of [[ELSEWHERE, "none"], [PLATFORM, "flex"]]) {
      const context = await contextWithStoredURL(t, browser, service, host, "");
      const page = await openPage(context, service.url(host, "/fixture/share"));
      assert.equal(await displayOf(page, "#morla-only"), "none", `before clearing hidden on ${host}`);
      await page.evaluate(() => {
        const section = document.getElementById("morla-only");
        section.hidden = false;
        section.style.display = "flex";
      });
      assert.equal(await displayOf(page, "#morla-only"), shownDisplay, `after clearing hidden on ${host}`);
    }
  });
});

describe("share links", () => {
  const cases = [
    { name: "platform domain, tunnel stored", host: PLATFORM, stored: `${TUNNEL}/`, href: "own-origin" },
    { name: "platform domain, nothing stored", host: PLATFORM, stored: "", href: "own-origin" },
    { name: "elsewhere, tunnel stored", host: ELSEWHERE, stored: `${TUNNEL}//`, href: `${TUNNEL}${SHARE_PATH}` },
    { name: "elsewhere, nothing stored", host: ELSEWHERE, stored: "", href: SHARE_PATH },
  ];
  for (const c of cases) {
    test(`home page: ${c.name}`, OPTIONS, async (t) => {
      const service = await startService(t, { env: GATEWAY_ENV, shares: [share()] });
      const context = await contextWithStoredURL(t, browser, service, c.host, c.stored, SIGNED_IN);
      const page = await openPage(context, service.url(c.host));
      const expected = c.href === "own-origin" ? service.url(c.host, SHARE_PATH) : c.href;
      const href = await page.locator(`[data-share-path="${SHARE_PATH}"]`).getAttribute("href");
      assert.equal(href, expected);
      assert.deepEqual(page.scriptErrors, []);
    });
  }

  test("the stored address is normalised on the platform domain and left alone elsewhere", OPTIONS, async (t) => {
    const service = await startService(t);
    for (const [host, kept] of [[PLATFORM, TUNNEL], [ELSEWHERE, `${TUNNEL}//`]]) {
      const context = await contextWithStoredURL(t, browser, service, host, `${TUNNEL}//`);
      const page = await openPage(context, service.url(host, "/fixture/share"));
      assert.equal(await readStoredURL(page), kept, `stored address on ${host}`);
    }
  });
});

describe("copy buttons", () => {
  const cases = [
    {
      name: "platform domain with a stored tunnel address",
      host: PLATFORM,
      stored: `${TUNNEL}/`,
      state: { disabled: false, copy: `${TUNNEL}${SHARE_PATH}`, hintsShown: [false, false] },
    },
    {
      name: "platform domain without a tunnel address",
      host: PLATFORM,
      stored: "",
      state: { disabled: true, copy: null, hintsShown: [true, true] },
    },
    {
      name: "elsewhere with a stored tunnel address",
      host: ELSEWHERE,
      stored: TUNNEL,
      state: { disabled: false, copy: `${TUNNEL}${SHARE_PATH}`, hintsShown: [false, false] },
    },
    {
      name: "elsewhere without a tunnel address",
      host: ELSEWHERE,
      stored: "",
      state: { disabled: false, copy: null, hintsShown: [false, false] },
    },
  ];
  for (const c of cases) {
    test(c.name, OPTIONS, async (t) => {
      const service = await startService(t);
      const context = await contextWithStoredURL(t, browser, service, c.host, c.stored);
      const page = await openPage(context, service.url(c.host, "/fixture/share"));
      assert.deepEqual(await copyState(page), c.state);
      if (c.state.hintsShown[0]) {
        assert.equal(await page.locator("#hint-hidden").textContent(), HINT_TEXT);
      }
      // A button without an address does nothing on click: no alert, no feedback.
      if (!c.state.copy) {
        await page.locator("#copy-share").click({ force: true });
        await page.waitForTimeout(200);
        assert.equal(await page.locator("#copy-share").textContent(), COPY_LABEL);
        assert.deepEqual(page.dialogs, []);
      }
      assert.deepEqual(page.scriptErrors, []);
    });
  }

  test("a running and then stopped tunnel updates storage, links and buttons on the platform domain", OPTIONS, async (t) => {
    const service = await startService(t);
    const context = await contextWithStoredURL(t, browser, service, PLATFORM, "");
    const page = await openPage(context, service.url(PLATFORM, "/fixture/share"));

    await page.evaluate((url) => syncTunnelLinks(url), `${TUNNEL}/`);
    assert.equal(await readStoredURL(page), TUNNEL);
    assert.deepEqual(await copyState(page), {
      disabled: false,
      copy: `${TUNNEL}${SHARE_PATH}`,
      hintsShown: [false, false],
    });
    assert.equal(await page.locator("#share-link").getAttribute("href"), service.url(PLATFORM, SHARE_PATH));

    await page.evaluate(() => syncTunnelLinks(""));
    assert.equal(await readStoredURL(page), null);
    assert.deepEqual(await copyState(page), { disabled: true, copy: null, hintsShown: [true, true] });
  });

  test("a successful copy puts the address on the clipboard and shows 已复制 for 1.5 s", OPTIONS, async (t) => {
    const service = await startService(t);
    const context = await contextWithStoredURL(t, browser, service, PLATFORM, `${TUNNEL}/`);
    await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: service.origin(PLATFORM) });
    // Counts finished clipboard writes, so the test knows when the feedback timer has started.
    await context.addInitScript(() => {
      const write = navigator.clipboard.writeText.bind(navigator.clipboard);
      window.finishedWrites = 0;
      navigator.clipboard.writeText = (text) => write(text).then(() => void window.finishedWrites++);
    });
    await context.clock.install();
    const page = await openPage(context, service.url(PLATFORM, "/fixture/share"));
    await page.clock.pauseAt(Date.now() + 60_000);

    await page.locator("#copy-share").click();
    await waitForText(page, "#copy-share", "已复制");
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), `${TUNNEL}${SHARE_PATH}`);
    // A second click while the feedback shows must not make "已复制" the text to return to.
    await page.locator("#copy-share").click();
    await page.waitForFunction(() => window.finishedWrites === 2, null, { polling: 20, timeout: 5_000 });
    await page.clock.runFor(1499);
    assert.equal(await page.locator("#copy-share").textContent(), "已复制");
    await page.clock.runFor(1);
    assert.equal(await page.locator("#copy-share").textContent(), COPY_LABEL);
    assert.deepEqual(page.dialogs, []);
  });

  test("a refused clipboard write alerts and leaves the button text alone", OPTIONS, async (t) => {
    const service = await startService(t);
    const context = await contextWithStoredURL(t, browser, service, PLATFORM, TUNNEL);
    await context.addInitScript(() => {
      navigator.clipboard.writeText = () => Promise.reject(new DOMException("refused", "NotAllowedError"));
    });
    const page = await openPage(context, service.url(PLATFORM, "/fixture/share"));

    await page.locator("#copy-share").click();
    await waitForDialog(page);
    assert.deepEqual(page.dialogs, ["复制失败，请手动复制链接。"]);
    assert.equal(await page.locator("#copy-share").textContent(), COPY_LABEL);
  });
});

describe("storage that throws", () => {
  const failures = {
    "every Storage method throws": () => {
      for (const name of ["getItem", "setItem", "removeItem"]) {
        Storage.prototype[name] = () => {
          throw new DOMException("denied", "SecurityError");
        };
      }
    },
    "reaching localStorage throws": () => {
      Object.defineProperty(window, "localStorage", {
        get() {
          throw new DOMException("denied", "SecurityError");
        },
      });
    },
  };
  for (const [name, breakStorage] of Object.entries(failures)) {
    test(`${name}: the page behaves as with empty storage`, OPTIONS, async (t) => {
      const service = await startService(t);
      const context = await contextWithStoredURL(t, browser, service, PLATFORM, TUNNEL);
      await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: service.origin(PLATFORM) });
      await context.addInitScript(breakStorage);
      const page = await openPage(context, service.url(PLATFORM, "/fixture/share"));

      assert.deepEqual(page.scriptErrors, []);
      assert.equal(await page.evaluate(() => document.documentElement.dataset.morla), "1");
      assert.deepEqual(await copyState(page), { disabled: true, copy: null, hintsShown: [true, true] });
      assert.equal(await page.locator("#share-link").getAttribute("href"), service.url(PLATFORM, SHARE_PATH));

      // Copy buttons were still wired up, and a tunnel report still reaches the buttons.
      await page.locator("#copy-plain").click();
      await waitForText(page, "#copy-plain", "已复制");
      await page.evaluate((url) => syncTunnelLinks(url), TUNNEL);
      assert.deepEqual(await copyState(page), {
        disabled: false,
        copy: `${TUNNEL}${SHARE_PATH}`,
        hintsShown: [false, false],
      });
      assert.deepEqual(page.scriptErrors, []);
    });
  }
});

describe("style sheet", () => {
  test("hidden wins over every display class", OPTIONS, async (t) => {
    const service = await startService(t);
    const context = await contextWithStoredURL(t, browser, service, PLATFORM, "");
    const page = await openPage(context, service.url(PLATFORM, "/fixture/share"));
    for (const id of ["hidden-card", "hidden-actions", "hidden-grid", "hidden-button", "hidden-badge"]) {
      assert.equal(await displayOf(page, `#${id}`), "none", id);
    }
    assert.equal(await displayOf(page, "#shown-card"), "flex");
  });

  for (const [width, narrow] of [[375, true], [1280, false]]) {
    test(`home page at ${width} px fits the viewport`, OPTIONS, async (t) => {
      const longName = `quarterly-${"report-".repeat(12)}final.pdf`;
      const service = await startService(t, {
        env: GATEWAY_ENV,
        shares: [share({ name: longName, path: `/docs/${"deep/".repeat(15)}${longName}` })],
      });
      const context = await newContext(t, browser, { ...SIGNED_IN, viewport: { width, height: 900 } });
      const page = await openPage(context, service.url(PLATFORM));
      const layout = await page.evaluate(() => ({
        scrollWidth: document.documentElement.scrollWidth,
        innerWidth: window.innerWidth,
        heroDirection: getComputedStyle(document.querySelector(".hero")).flexDirection,
        headRow: getComputedStyle(document.querySelector(".table-head")).display,
      }));
      assert.ok(layout.scrollWidth <= layout.innerWidth, `scrollWidth ${layout.scrollWidth} > ${layout.innerWidth}`);
      assert.equal(layout.heroDirection, narrow ? "column" : "row");
      assert.equal(layout.headRow, narrow ? "none" : "grid");
    });
  }
});
