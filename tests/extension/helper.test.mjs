// Prixolo 助手 in a real Chromium against the real prixolo-service: pairing, the points taken off
// saved real shop pages and a page whose price comes late, the panel, 关注, alerts, and what
// web pages and an unpaired helper cannot do.
import assert from "node:assert/strict";
import { writeFile } from "node:fs/promises";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import {
  PageAddress, RemoveFolder, ScratchFolder, StartBrowser, StartService, StartShop, WAIT_MS, pages,
  repository,
} from "./harness.mjs";

const DAY = 24 * 60 * 60;

describe("Prixolo 助手", () => {
  let folder, shop, service, browser, page;

  before(async () => {
    folder = await ScratchFolder();
    shop = await StartShop();
    service = await StartService(folder);
    browser = await StartBrowser(folder, shop.port);
    page = await browser.context.newPage();
  });

  after(async () => {
    await browser?.context.close();
    await service?.Stop();
    await shop?.close();
    if (folder) await RemoveFolder(folder);
  });

  const panel = () => page.locator("prixolo-helper .panel");
  const panelBody = () => page.locator("prixolo-helper .body");
  const Item = (link) => service.Api("GET", "/api/v1/items?link=" + encodeURIComponent(link));

  // Opens the page and waits until the panel shows more than its "reading" line.
  async function Visit(which) {
    await page.goto(PageAddress(pages[which]), { waitUntil: "load" });
    await panel().waitFor();
    await page.waitForFunction(
      () => {
        const body = document.querySelector("prixolo-helper")?.shadowRoot?.querySelector(".body");
        return body && !body.textContent.includes("正在读取价格");
      },
      null,
      { timeout: WAIT_MS },
    );
    return panelBody();
  }

  // The panel in its corner of the shop's page, for the README: only when asked for
  // (scripts/helper-screenshots.sh), so that tests leave the source tree alone.
  async function Screenshot(file) {
    if (process.env.PRIXOLO_SCREENSHOTS !== "1") return;
    await page.screenshot({ path: path.join(repository, file) });
  }

  async function Pair() {
    const printed = await service.Command("pair");
    const code = /\d{8}/.exec(printed)[0];
    const options = await browser.context.newPage();
    await options.goto(`chrome-extension://${browser.extensionId}/options.html`);
    await options.fill("#service", service.base);
    await options.fill("#code", code);
    await options.click("#pair");
    await options.locator("#state", { hasText: "连接成功" }).waitFor();
    await options.close();
  }

  it("reads every page rule of the shipped rules file in the browser", async () => {
    // The rules are written for the collector (XPath 1.0, PCRE); the helper runs them through
    // document.evaluate and RegExp, and silently skips one that does not compile there.
    const shops = (await service.Api("GET", "/api/v1/shops")).body.shops;
    await page.goto(PageAddress(pages.delayed));
    const refused = await page.evaluate((table) => {
      const bad = [];
      for (const shop of table) {
        const sources = [...shop.title, ...shop.price, ...shop.picture, ...shop.availability];
        for (const source of sources) {
          try {
            if (source.xpath) document.evaluate(source.xpath, document, null, XPathResult.STRING_TYPE, null);
            if (source.regex) new RegExp(source.regex);
          } catch {
            bad.push(`${shop.key}: ${source.xpath || source.regex}`);
          }
        }
        for (const pattern of [...shop.out_of_stock, shop.title_prefix, shop.title_suffix]) {
          try {
            if (pattern) new RegExp(pattern);
          } catch {
            bad.push(`${shop.key}: ${pattern}`);
          }
        }
      }
      return bad;
    }, shops);
    assert.deepEqual(refused, []);
    assert.equal(shops.length, 5);
  });

  it("refuses an unpaired helper, and says so in the panel's one line", async () => {
    const body = await Visit("taobao");
    assert.match(await body.innerText(), /尚未连接/);
    assert.equal((await body.locator("> *").count()), 1);
    assert.equal((await Item(PageAddress(pages.taobao))).status, 404, "nothing was recorded");
    assert.equal((await Item("http://item.taobao.com/item.htm?id=10001")).status, 404);
    // The helper's own request without a token, from its own origin.
    const statuses = await browser.worker.evaluate(async ({ base, origin }) => {
      const get = await fetch(base + "/api/v1/watches", { headers: { "Prixolo-Helper-Origin": origin } });
      const post = await fetch(base + "/api/v1/observations", {
        method: "POST", headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ link: "http://item.taobao.com/item.htm?id=10001", title: "x", price: "1", in_stock: true }),
      });
      return [get.status, post.status];
    }, { base: service.base, origin: `chrome-extension://${browser.extensionId}` });
    assert.deepEqual(statuses, [403, 403]);
  });

  it("pairs through its settings page with a code from prixolo-service pair", async () => {
    await Pair();
    const paired = await browser.worker.evaluate(() => chrome.storage.local.get("token"));
    assert.match(paired.token, /^[0-9a-f]{64}$/);
  });

  it("records a Taobao page's price and shows its trend", async () => {
    const body = await Visit("taobao");
    const item = (await Item(PageAddress(pages.taobao))).body;
    assert.equal(item.price, "149.00", "the page's range 149.00 - 159.00 is its lowest price");
    assert.equal(item.title, "乳白亚克力外壳 60%键盘外壳 poker外壳无加强筋底壳透光外壳");
    assert.equal(item.points.length, 1);
    assert.ok(item.seen_in_browser);
    assert.equal(await body.locator("svg path").count(), 1, "the trend chart");
    assert.match(await body.innerText(), /最低 ¥149\.00 \(\d{4}年\d{2}月\d{2}日\)/);
    await Screenshot("docs/helper-panel-taobao.png");
  });

  it("records a Tmall page's price, read off its GBK page", async () => {
    await Visit("tmall");
    const item = (await Item(PageAddress(pages.tmall))).body;
    assert.equal(item.price, "5499.00");
    assert.match(item.title, /^【官网价直降】Apple\/苹果 iPhone 11/);
  });

  it("shows a JD item's trend and the verdict on its latest cut", async () => {
    const now = Math.floor(Date.now() / 1000);
    const link = "https://item.jd.com/3888216.html";
    const csv = path.join(folder, "history.csv");
    await writeFile(csv, [
      `${link},${now - 40 * DAY},129.00`, `${link},${now - 20 * DAY},159.00`,
      `${link},${now - 5 * DAY},139.00`, "",
    ].join("\n"));
    await service.Command("import", csv);
    // The saved page carries no price (JD's script fills it in); the trend comes from the service.
    const body = await Visit("jd");
    const verdict = body.locator(".verdict");
    assert.match(await verdict.innerText(), /^先涨后降: .* 由 ¥129\.00 涨到 ¥159\.00, 再降到 ¥139\.00$/);
    assert.equal(await verdict.evaluate((line) => getComputedStyle(line).color), "rgb(209, 36, 47)");
    assert.match(await body.innerText(), /降价前 7 天参考价 ¥159\.00/);
    assert.equal(await body.locator("svg path").count(), 1);
    await Screenshot("docs/helper-panel-jd.png");
  });

  it("waits for a price a script fills in after load", async () => {
    shop.delayedPrice = "199.00";
    await Visit("delayed");
    const item = (await Item(PageAddress(pages.delayed))).body;
    assert.equal(item.price, "199.00");
    assert.equal(item.title, "测试商品 价格稍后显示");
    assert.equal(item.picture, "https://img.example.test/100000000001.jpg");
  });

  it("watches the item from the panel, and a price that falls below the target raises one alert", async () => {
    const body = await Visit("delayed");
    await body.locator("input").fill("190");
    await body.locator("button").click();
    await body.locator("[role=status]", { hasText: "已关注" }).waitFor();
    const watches = (await service.Api("GET", "/api/v1/watches")).body.watches;
    assert.deepEqual(watches.map((watch) => [watch.key, watch.target_price]),
      [["jd:100000000001", "190.00"]]);

    shop.delayedPrice = "179.00";
    await Visit("delayed");
    await Visit("delayed");
    const alerts = (await service.Api("GET", "/api/v1/alerts")).body.alerts;
    assert.deepEqual(alerts.map((alert) => [alert.key, alert.kind, alert.new_price]),
      [["jd:100000000001", "below_target", "179.00"]]);
    const item = (await Item(PageAddress(pages.delayed))).body;
    assert.deepEqual(item.points.map((point) => point.price), ["199.00", "179.00"]);
  });

  it("keeps a web page's own scripts from posting a price", async () => {
    await Visit("taobao");
    const forged = {
      link: PageAddress(pages.taobao), title: "假的", price: "1.00", in_stock: true,
    };
    const outcomes = await page.evaluate(async ({ base, body, id }) => {
      const tries = [];
      try {
        const response = await fetch(base + "/api/v1/observations", {
          method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify(body),
        });
        tries.push("cors " + response.status);
      } catch {
        tries.push("cors refused");
      }
      try {
        await fetch(base + "/api/v1/observations", {
          method: "POST", mode: "no-cors", headers: { "Content-Type": "text/plain" }, body: JSON.stringify(body),
        });
        tries.push("no-cors sent");
      } catch {
        tries.push("no-cors refused");
      }
      // Without externally_connectable the helper's messaging is not there for pages.
      tries.push(typeof chrome === "object" && chrome.runtime && chrome.runtime.sendMessage
        ? "messaging " + id : "no messaging");
      return tries;
    }, { base: service.base, body: forged, id: browser.extensionId });
    assert.equal(outcomes[0], "cors refused");
    assert.equal(outcomes[2], "no messaging");
    // The same request as the page's, told apart by its Origin alone.
    const direct = await service.Api("POST", "/api/v1/observations", forged,
      { Origin: "http://item.taobao.com" });
    assert.equal(direct.status, 403);
    const item = (await Item(PageAddress(pages.taobao))).body;
    assert.equal(item.price, "149.00");
    assert.equal(item.points.length, 1);
  });

  it("says in one line that the service does not answer, and touches nothing else", async () => {
    await service.Stop();
    const body = await Visit("tmall");
    assert.equal(await body.locator("> *").count(), 1);
    assert.equal(await body.innerText(), "Prixolo 价格服务没有响应, 无法显示价格走势");
    assert.equal(await page.locator("prixolo-helper").count(), 1);
  });
});
