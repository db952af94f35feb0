"use strict";

// ---- Shared: platform domain, public share links and copy buttons ----
//
// The functions of this section are used by the sections that follow it in this file.

// The server writes the platform's public domain onto the root element, so the page and the
// server always agree on it. Empty means "no platform domain": nothing is treated as on it.
const PLATFORM_DOMAIN = (document.documentElement.dataset.platformDomain || "").toLowerCase();
const TUNNEL_URL_STORAGE_KEY = "oxa_tunnel_public_url";
const COPY_FEEDBACK_MS = 1500;

function isMorlaDomain(host) {
  if (PLATFORM_DOMAIN === "") {
    return false;
  }
  return String(host || "").toLowerCase().includes(PLATFORM_DOMAIN);
}

const isMorla =
  isMorlaDomain(window.location.hostname || window.location.host) ||
  isMorlaDomain(window.location.href);

// Storage may be switched off or full; the page then simply behaves as if nothing was stored.
function readStoredTunnelURL() {
  try {
    return window.localStorage.getItem(TUNNEL_URL_STORAGE_KEY) || "";
  } catch {
    return "";
  }
}

function writeStoredTunnelURL(value) {
  try {
    if (value) {
      window.localStorage.setItem(TUNNEL_URL_STORAGE_KEY, value);
    } else {
      window.localStorage.removeItem(TUNNEL_URL_STORAGE_KEY);
    }
  } catch {
    // Nothing to do: the links fall back to their relative paths.
  }
}

function normalizeBaseURL(value) {
  return String(value || "").replace(/\/+$/, "");
}

function normalizePath(value) {
  const path = String(value || "");
  if (path === "" || path.startsWith("/")) {
    return path;
  }
  return "/" + path;
}

function joinURL(base, path) {
  const normalizedBase = normalizeBaseURL(base);
  const normalizedPath = normalizePath(path);
  if (normalizedBase === "" || normalizedPath === "") {
    return "";
  }
  return normalizedBase + normalizedPath;
}

function currentOrigin() {
  const location = window.location;
  return location.origin || location.protocol + "//" + location.host;
}

// On the platform domain share links point at this very origin; elsewhere at the public tunnel
// address when one is known, else they stay relative.
function updateShareLinks(tunnelBase) {
  const shareBase = isMorla ? currentOrigin() : normalizeBaseURL(tunnelBase);
  document.querySelectorAll("[data-share-path]").forEach((link) => {
    const path = link.getAttribute("data-share-path");
    if (path) {
      link.setAttribute("href", joinURL(shareBase, path) || path);
    }
  });
}

function updateCopyLinks(tunnelBase, allowDisable) {
  const base = normalizeBaseURL(tunnelBase);
  let anyAddress = false;
  document.querySelectorAll("[data-copy-path]").forEach((button) => {
    const address = joinURL(base, button.getAttribute("data-copy-path"));
    if (address) {
      anyAddress = true;
      button.disabled = false;
      button.setAttribute("data-copy", address);
    } else {
      button.disabled = Boolean(allowDisable);
      button.removeAttribute("data-copy");
    }
  });
  const showHint = Boolean(allowDisable) && !anyAddress;
  document.querySelectorAll("[data-copy-hint]").forEach((hint) => {
    hint.hidden = !showHint;
  });
}

// Only the platform domain remembers the tunnel address: a page opened through the tunnel itself
// must never overwrite it.
function syncTunnelLinks(base) {
  const normalized = normalizeBaseURL(base);
  if (isMorla) {
    writeStoredTunnelURL(normalized);
  }
  updateShareLinks(normalized);
  updateCopyLinks(normalized, isMorla);
}

function writeClipboard(text) {
  if (!navigator.clipboard || !navigator.clipboard.writeText) {
    return Promise.reject(new Error("clipboard unavailable"));
  }
  return navigator.clipboard.writeText(text);
}

// Shows `text` on the element for `ms` milliseconds. A second flash while one is showing keeps
// the original text to come back to.
const flashingElements = new WeakMap();

function flashText(element, text, ms) {
  const running = flashingElements.get(element);
  const original = running ? running.original : element.textContent;
  if (running) {
    window.clearTimeout(running.timer);
  }
  element.textContent = text;
  const timer = window.setTimeout(() => {
    flashingElements.delete(element);
    element.textContent = original;
  }, ms);
  flashingElements.set(element, { original, timer });
}

function attachCopyButton(button) {
  button.addEventListener("click", () => {
    const text = button.getAttribute("data-copy");
    if (button.disabled || !text) {
      return;
    }
    writeClipboard(text).then(
      () => flashText(button, "已复制", COPY_FEEDBACK_MS),
      () => window.alert("复制失败，请手动复制链接。"),
    );
  });
}

if (isMorla) {
  document.documentElement.setAttribute("data-morla", "1");
}
syncTunnelLinks(readStoredTunnelURL());
document.querySelectorAll("[data-copy], [data-copy-path]").forEach(attachCopyButton);
