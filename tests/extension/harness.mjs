// What the browser helper's tests run against: a fake shop serving saved real pages under the
// shops' own host names, the real prixolo-service with its shipped rules, and Debian's Chromium
// with the unpacked helper loaded. Everything listens on 127.0.0.1 only.
import { spawn, execFile } from "node:child_process";
import { mkdtemp, readFile, rm } from "node:fs/promises";
import http from "node:http";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import { chromium } from "playwright-core";

const here = path.dirname(fileURLToPath(import.meta.url));
export const repository = path.resolve(here, "../..");
const savedPages = path.join(repository, "tests/service/collect/pages");
const service = process.env.PRIXOLO_SERVICE || path.join(repository, "build/prixolo-service");
const run = promisify(execFile);

// Every wait of these tests ends.
export const WAIT_MS = 15000;

// The pages the fake shop serves, by host and path: the saved real pages with the content type
// their shop sent (the Taobao and JD files were saved as UTF-8, which the header says, as a
// browser that saved them read them), and our own page whose price a script fills in.
export const pages = {
  taobao: { host: "item.taobao.com", path: "/item.htm?id=562283240178", file: "taobao-2020-562283240178.html", type: "text/html;charset=utf-8" },
  tmall: { host: "detail.tmall.com", path: "/item.htm?id=605258110430", file: "tmall-2020-605258110430.html", type: "text/html;charset=GBK" },
  jd: { host: "item.jd.com", path: "/3888216.html", file: "jd-2018-3888216.html", type: "text/html;charset=utf-8" },
  delayed: { host: "item.jd.com", path: "/100000000001.html", own: "delayed-price.html", type: "text/html;charset=utf-8" },
};

export function PageAddress(page) {
  return `http://${page.host}${page.path}`;
}

export async function StartShop() {
  const shop = { delayedPrice: "199.00", requests: [] };
  const bodies = new Map();
  for (const page of Object.values(pages)) {
    const file = page.file ? path.join(savedPages, page.file) : path.join(here, "pages", page.own);
    bodies.set(`${page.host}${page.path}`, { page, body: await readFile(file) });
  }
  const server = http.createServer((request, response) => {
    const host = (request.headers.host || "").replace(/:\d+$/, "");
    shop.requests.push(`${host}${request.url}`);
    const found = bodies.get(`${host}${request.url}`);
    if (!found) {
      // What the saved pages load besides themselves (scripts, styles, pictures) is not kept.
      response.writeHead(404, { "Content-Type": "text/plain" }).end();
      return;
    }
    let body = found.body;
    if (found.page.own) body = Buffer.from(body.toString("utf8").replace("{{PRICE}}", shop.delayedPrice));
    response.writeHead(200, { "Content-Type": found.page.type, "Cache-Control": "no-store" }).end(body);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  shop.port = server.address().port;
  shop.close = () => new Promise((resolve) => server.close(resolve));
  return shop;
}

// prixolo-service on a free port with a database of its own; collects nothing (no collector
// threads), so it never reaches a real shop.
export async function StartService(folder) {
  const database = `sqlite:${path.join(folder, "prices.sqlite")}`;
  const child = spawn(service, ["serve", "--listen", "127.0.0.1:0", "--database", database, "--collectors", "0"], {
    stdio: ["ignore", "pipe", "pipe"],
  });
  let output = "";
  const port = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("prixolo-service did not start: " + output)), WAIT_MS);
    const read = (chunk) => {
      output += chunk;
      const match = /127\.0\.0\.1:(\d+)/.exec(output);
      if (match) {
        clearTimeout(timer);
        resolve(Number(match[1]));
      }
    };
    child.stdout.on("data", read);
    child.stderr.on("data", read);
    child.on("exit", (code) => reject(new Error(`prixolo-service ended (${code}): ${output}`)));
  });
  const base = `http://127.0.0.1:${port}`;
  return {
    base,
    database,
    // A request as the program sends it (no Origin), or with the headers given.
    async Api(method, apiPath, body, headers = {}) {
      const response = await fetch(base + apiPath, {
        method,
        headers: { ...(body === undefined ? {} : { "Content-Type": "application/json" }), ...headers },
        body: body === undefined ? undefined : JSON.stringify(body),
        signal: AbortSignal.timeout(WAIT_MS),
      });
      const text = await response.text();
      return { status: response.status, body: text ? JSON.parse(text) : null };
    },
    async Command(...args) {
      const { stdout } = await run(service, [...args, "--database", database], { timeout: WAIT_MS });
      return stdout;
    },
    Stop() {
      return new Promise((resolve) => {
        if (child.exitCode !== null) {
          resolve();
          return;
        }
        child.once("exit", resolve);
        child.kill("SIGTERM");
      });
    },
  };
}

// Debian's Chromium with the unpacked helper, every shop host answered by the fake shop.
export async function StartBrowser(folder, shopPort) {
  const extension = path.join(repository, "extension");
  const args = [
    `--disable-extensions-except=${extension}`,
    `--load-extension=${extension}`,
    `--host-resolver-rules=MAP * 127.0.0.1:${shopPort}, EXCLUDE 127.0.0.1, EXCLUDE localhost`,
    // The saved pages are served over plain HTTP; no upgrade to HTTPS is tried first.
    "--disable-features=HttpsUpgrades,HttpsFirstBalancedModeAutoEnable",
    "--lang=zh-CN",
    // Nothing beyond the pages under test: no component updates, no background requests.
    "--disable-component-update",
    "--disable-background-networking",
  ];
  // Chromium's sandbox cannot run as root (CI runs as root); as anyone else it stays on.
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const context = await chromium.launchPersistentContext(path.join(folder, "profile"), {
    executablePath: process.env.PRIXOLO_CHROMIUM || "/usr/bin/chromium",
    headless: true,
    args,
    ignoreDefaultArgs: ["--disable-extensions"],
    viewport: { width: 1280, height: 800 },
    locale: "zh-CN",
    timeout: WAIT_MS,
  });
  context.setDefaultTimeout(WAIT_MS);
  let [worker] = context.serviceWorkers();
  if (!worker) worker = await context.waitForEvent("serviceworker", { timeout: WAIT_MS });
  const extensionId = new URL(worker.url()).host;
  return { context, worker, extensionId };
}

export async function ScratchFolder() {
  return mkdtemp(path.join(tmpdir(), "prixolo-helper-"));
}

export async function RemoveFolder(folder) {
  await rm(folder, { recursive: true, force: true });
}
