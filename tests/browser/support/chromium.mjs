// Debian's Chromium driven by playwright-core. Playwright gives every launch a new, empty
// profile directory and removes it on close.
import { chromium } from "playwright-core";

const CHROMIUM_PATH = "/usr/bin/chromium";
// The machine has no network beyond loopback: without these, Chromium keeps dialling out.
const CHROMIUM_FLAGS = [
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--no-first-run",
];

export function launchChromium() {
  return chromium.launch({ executablePath: CHROMIUM_PATH, headless: true, args: CHROMIUM_FLAGS });
}

// A context of its own for one test (own storage, permissions and clock), closed after it.
export async function newContext(t, browser, options = {}) {
  const context = await browser.newContext(options);
  t.after(() => context.close());
  return context;
}

// Opens `url` in a new page that records uncaught script errors and dialogs.
export async function openPage(context, url) {
  const page = await context.newPage();
  page.scriptErrors = [];
  page.dialogs = [];
  page.on("pageerror", (error) => page.scriptErrors.push(error.message));
  page.on("dialog", (dialog) => {
    page.dialogs.push(dialog.message());
    dialog.dismiss();
  });
  await page.goto(url);
  return page;
}
