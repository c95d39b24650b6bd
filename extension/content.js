// On a shop's page: when it is an item page, read the item once the page has rendered, hand it
// to the price service through the helper's background, and show the trend in the panel.
"use strict";

(function (Prixolo) {
  // Prices are often filled in by the page's scripts after load; this long at most.
  const PRICE_WAIT_MS = 8000;

  const Ask = (message) =>
    chrome.runtime.sendMessage(message).catch(() => ({ ok: false, reason: "down" }));

  // The one line the panel shows when there is no trend to show.
  function Trouble(answer) {
    if (answer.reason === "unpaired") {
      return "Prixolo 助手尚未连接: 在 Prixolo 的“我的关注”中点“连接浏览器助手”, 把配对码填入助手的设置";
    }
    if (answer.reason === "down") return "Prixolo 价格服务没有响应, 无法显示价格走势";
    return "Prixolo 价格服务出错: " + (answer.message || "未知原因");
  }

  async function Run() {
    const shops = await Ask({ kind: "shops" });
    if (!shops.ok) {
      // Off an item page the shop's page stays untouched, whatever the service does.
      if (!LooksLikeItemPage()) return;
      new Prixolo.Panel().Line(Trouble(shops));
      return;
    }
    const link = location.href;
    const shop = Prixolo.ShopOfItemPage(shops.shops, link);
    if (!shop) return;
    const panel = new Prixolo.Panel();
    panel.Line("正在读取价格…");
    const reading = await Prixolo.WaitForItem(shop, document, link, PRICE_WAIT_MS);
    let answer;
    if (reading.title && (reading.price || !reading.inStock)) {
      answer = await Ask({
        kind: "observe",
        observation: {
          link, title: reading.title, price: reading.price, in_stock: reading.inStock,
          picture: reading.picture,
        },
      });
    } else {
      answer = await Ask({ kind: "item", link });
    }
    if (!answer.ok) {
      panel.Line(Trouble(answer));
      return;
    }
    if (!answer.item) {
      panel.Line("没有读到这件商品的价格, 还没有它的价格记录");
      return;
    }
    panel.Item(answer.item, async (target) => {
      const watched = await Ask({ kind: "watch", link, target });
      if (!watched.ok) return Trouble(watched);
      return target ? `已关注, 降到 ¥${watched.watch.target_price} 时提醒` : "已关注";
    });
  }

  // Before the shops table is known: the address has an item id of some shop's form.
  function LooksLikeItemPage() {
    return /[?&]id=\d+|\/\d+\.html|\/dp\/[A-Za-z0-9]{10}/.test(location.href);
  }

  Run();
})(globalThis.Prixolo);
