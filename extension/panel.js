// The small panel on the shop's page: fixed in a corner, in a shadow root of its own so neither
// the page's styles nor its scripts' queries meet it, and closable.
"use strict";

globalThis.Prixolo = globalThis.Prixolo || {};

(function (Prixolo) {
  const STYLE = `
    :host { all: initial; }
    .panel { position: fixed; right: 16px; bottom: 16px; z-index: 2147483647; width: 300px;
      box-sizing: border-box; padding: 10px 12px; background: #fff; color: #222;
      border: 1px solid #d0d7de; border-radius: 8px; box-shadow: 0 4px 16px rgba(0,0,0,.18);
      font: 13px/1.5 "Microsoft YaHei", "PingFang SC", "WenQuanYi Micro Hei", sans-serif; }
    .head { display: flex; justify-content: space-between; align-items: center; font-weight: bold; }
    .close { border: none; background: none; font-size: 16px; cursor: pointer; color: #666; padding: 0 2px; }
    .line { margin: 2px 0; }
    .rise { color: #d1242f; }
    .fall { color: #1a7f37; }
    .muted { color: #666; }
    svg { display: block; margin: 6px 0; background: #f6f8fa; border-radius: 4px; }
    .watch { display: flex; gap: 6px; margin-top: 6px; }
    .watch input { flex: 1; min-width: 0; padding: 3px 6px; border: 1px solid #d0d7de; border-radius: 4px; font: inherit; }
    .watch button { padding: 3px 12px; border: none; border-radius: 4px; background: #1f6fd1; color: #fff; cursor: pointer; font: inherit; }
  `;

  // "2027年01月04日" in the shopper's time zone.
  Prixolo.DateText = function (iso) {
    const date = new Date(iso);
    const two = (n) => String(n).padStart(2, "0");
    return `${date.getFullYear()}年${two(date.getMonth() + 1)}月${two(date.getDate())}日`;
  };

  function Tag(name, attributes, text) {
    const element = document.createElement(name);
    for (const [key, value] of Object.entries(attributes || {})) element.setAttribute(key, value);
    if (text !== undefined) element.textContent = text;
    return element;
  }

  class Panel {
    constructor() {
      this.host = Tag("prixolo-helper");
      const root = this.host.attachShadow({ mode: "open" });
      root.append(Tag("style", {}, STYLE));
      this.box = Tag("div", { class: "panel", role: "complementary", "aria-label": "Prixolo 价格走势" });
      const head = Tag("div", { class: "head" });
      head.append(Tag("span", {}, "Prixolo 价格走势"));
      const close = Tag("button", { class: "close", title: "关闭", "aria-label": "关闭" }, "×");
      close.addEventListener("click", () => this.host.remove());
      head.append(close);
      this.body = Tag("div", { class: "body" });
      this.box.append(head, this.body);
      root.append(this.box);
      document.documentElement.append(this.host);
    }

    // One line instead of whatever the panel showed.
    Line(text) {
      this.body.replaceChildren(Tag("div", { class: "line muted", role: "status" }, text));
    }

    // The item's trend, its lowest and highest price, the verdict on its latest cut and 关注.
    Item(item, onWatch) {
      const lines = [];
      if (item.points.length === 0) {
        lines.push(Tag("div", { class: "line muted" }, "还没有这件商品的价格记录"));
      } else {
        const chart = Prixolo.PriceChart(item.points, 274, 80, Date.now());
        chart.setAttribute("aria-label", `价格走势图, ${item.points.length} 个价格点`);
        lines.push(chart);
      }
      if (item.price) lines.push(Tag("div", { class: "line" }, `当前价 ¥${item.price}`));
      if (item.lowest) {
        lines.push(Tag("div", { class: "line fall" },
          `最低 ¥${item.lowest.price} (${Prixolo.DateText(item.lowest.at)})`));
      }
      if (item.highest) {
        lines.push(Tag("div", { class: "line rise" },
          `最高 ¥${item.highest.price} (${Prixolo.DateText(item.highest.at)})`));
      }
      const deal = item.deal || {};
      if (deal.raised_then_cut) {
        lines.push(Tag("div", { class: "line rise verdict" },
          `先涨后降: ${Prixolo.DateText(deal.raised_at)} 由 ¥${deal.raised_from} 涨到 ¥${deal.raised_to}, ` +
          `再降到 ¥${deal.last_cut.to}`));
      } else if (deal.last_cut) {
        lines.push(Tag("div", { class: "line fall" },
          `${Prixolo.DateText(deal.last_cut.at)} 由 ¥${deal.last_cut.from} 降到 ¥${deal.last_cut.to}`));
      }
      if (deal.reference_7d) {
        lines.push(Tag("div", { class: "line" }, `降价前 7 天参考价 ¥${deal.reference_7d}`));
      }
      const watch = Tag("form", { class: "watch" });
      const target = Tag("input", {
        type: "text", inputmode: "decimal", placeholder: "目标价 (可不填)", "aria-label": "目标价",
      });
      const button = Tag("button", { type: "submit" }, "关注");
      const answer = Tag("div", { class: "line muted", role: "status" });
      watch.append(target, button);
      watch.addEventListener("submit", async (event) => {
        event.preventDefault();
        const price = target.value.trim();
        if (price && !/^\d{1,9}(\.\d{1,2})?$/.test(price)) {
          answer.textContent = "目标价应为金额, 例如 99.00";
          return;
        }
        button.disabled = true;
        answer.textContent = await onWatch(price || null);
        button.disabled = false;
      });
      lines.push(watch, answer);
      this.body.replaceChildren(...lines);
    }
  }

  Prixolo.Panel = Panel;
})(globalThis.Prixolo);
