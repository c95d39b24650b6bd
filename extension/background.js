// The helper's background: the only part that talks to the price service. It answers the
// helper's own content scripts and settings page (web pages cannot message an extension that
// declares no externally_connectable), keeps the pairing's token in the extension's storage and
// sends it with every request.
"use strict";

const DEFAULT_SERVICE = "http://127.0.0.1:18080";
// Every request to the service ends within this time.
const REQUEST_TIMEOUT_MS = 5000;
const SHOPS_LIFETIME_MS = 10 * 60 * 1000;

let shopsCache = null;  // {service, at, shops}

async function Settings() {
  const stored = await chrome.storage.local.get(["service", "token"]);
  return { service: stored.service || DEFAULT_SERVICE, token: stored.token || "" };
}

// {ok, status, body} from the service; {ok:false, reason:"down"} when it does not answer.
async function Call(method, path, body, settings) {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), REQUEST_TIMEOUT_MS);
  try {
    // The browser sends no Origin with a GET: the helper names its own, which pages cannot.
    const headers = { "Prixolo-Helper-Origin": new URL(chrome.runtime.getURL("")).origin };
    if (settings.token) headers.Authorization = "Bearer " + settings.token;
    if (body !== undefined) headers["Content-Type"] = "application/json";
    const response = await fetch(settings.service + path, {
      method, headers, body: body === undefined ? undefined : JSON.stringify(body),
      signal: controller.signal, credentials: "omit", cache: "no-store",
    });
    const text = await response.text();
    let parsed = null;
    try {
      parsed = text ? JSON.parse(text) : null;
    } catch {
      return { ok: false, reason: "error", message: "价格服务的回答无法读取" };
    }
    if (response.status === 403 && path !== "/api/v1/pair") return { ok: false, reason: "unpaired" };
    if (!response.ok) {
      return { ok: false, reason: "error", status: response.status, message: parsed && parsed.error };
    }
    return { ok: true, status: response.status, body: parsed };
  } catch {
    return { ok: false, reason: "down" };
  } finally {
    clearTimeout(timer);
  }
}

async function Shops() {
  const settings = await Settings();
  // Nothing is asked of the service before pairing: it would refuse the rest anyway.
  if (!settings.token) return { ok: false, reason: "unpaired" };
  const now = Date.now();
  if (shopsCache && shopsCache.service === settings.service && now - shopsCache.at < SHOPS_LIFETIME_MS) {
    return { ok: true, shops: shopsCache.shops };
  }
  const answer = await Call("GET", "/api/v1/shops", undefined, settings);
  if (!answer.ok) return answer;
  shopsCache = { service: settings.service, at: now, shops: answer.body.shops };
  return { ok: true, shops: shopsCache.shops };
}

async function Paired(work) {
  const settings = await Settings();
  if (!settings.token) return { ok: false, reason: "unpaired" };
  return work(settings);
}

async function Item(link) {
  return Paired(async (settings) => {
    const answer = await Call("GET", "/api/v1/items?link=" + encodeURIComponent(link), undefined, settings);
    if (!answer.ok && answer.status === 404) return { ok: true, item: null };
    return answer.ok ? { ok: true, item: answer.body } : answer;
  });
}

async function Observe(observation) {
  return Paired(async (settings) => {
    const answer = await Call("POST", "/api/v1/observations", observation, settings);
    // Reported too often (a reload): the trend is shown all the same.
    if (!answer.ok && answer.status === 429) return Item(observation.link);
    return answer.ok ? { ok: true, item: answer.body } : answer;
  });
}

async function Watch(link, target) {
  return Paired(async (settings) => {
    const answer = await Call("PUT", "/api/v1/watches", { link, target_price: target }, settings);
    return answer.ok ? { ok: true, watch: answer.body } : answer;
  });
}

async function Pair(service, code) {
  let address;
  try {
    address = new URL(service);
  } catch {
    return { ok: false, message: "价格服务地址无效" };
  }
  if (address.protocol !== "http:" || !["127.0.0.1", "localhost"].includes(address.hostname)) {
    return { ok: false, message: "价格服务地址应为本机地址, 例如 " + DEFAULT_SERVICE };
  }
  const origin = address.origin;
  const answer = await Call("POST", "/api/v1/pair", { code }, { service: origin, token: "" });
  if (answer.ok && answer.body && answer.body.token) {
    await chrome.storage.local.set({ service: origin, token: answer.body.token });
    shopsCache = null;
    return { ok: true };
  }
  if (answer.reason === "down") return { ok: false, message: "价格服务没有响应" };
  return { ok: false, message: "配对码不对或已过期, 请重新获取" };
}

async function Status() {
  const settings = await Settings();
  return { ok: true, service: settings.service, paired: Boolean(settings.token) };
}

chrome.runtime.onMessage.addListener((message, sender, reply) => {
  if (sender.id !== chrome.runtime.id || !message || typeof message.kind !== "string") return false;
  const work = {
    shops: () => Shops(),
    item: () => Item(String(message.link)),
    observe: () => Observe(message.observation),
    watch: () => Watch(String(message.link), message.target === null ? null : String(message.target)),
    pair: () => Pair(String(message.service), String(message.code)),
    status: () => Status(),
  }[message.kind];
  if (!work) return false;
  work().then(reply, () => reply({ ok: false, reason: "error", message: "助手内部错误" }));
  return true;
});
