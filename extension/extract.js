// Reading an item's title, price, picture and availability off the live page with the shop's
// rules: XPath on the document as the page's scripts left it, regular expressions on its markup.
"use strict";

globalThis.Prixolo = globalThis.Prixolo || {};

(function (Prixolo) {
  // The page's text as the collector reads it: escapes decoded, whitespace collapsed.
  function CleanText(text) {
    return String(text)
      .replace(/\\u([0-9a-fA-F]{4})/g, (match, hex) => String.fromCharCode(parseInt(hex, 16)))
      // Control characters are what the collector removes too.
      // eslint-disable-next-line no-control-regex
      .replace(/[\u0000-\u001f\u007f]/g, " ")
      .replace(/\s+/g, " ")
      .trim();
  }

  // The rules' expressions are PCRE; the ones they use read the same in JavaScript. One that
  // does not compile here is skipped.
  function Pattern(source) {
    try {
      return new RegExp(source);
    } catch {
      return null;
    }
  }

  function ValueOf(source, document, markup) {
    if (source.xpath) {
      try {
        const result = document.evaluate(source.xpath, document, null, XPathResult.STRING_TYPE, null);
        return CleanText(result.stringValue);
      } catch {
        return "";
      }
    }
    if (source.regex) {
      const pattern = Pattern(source.regex);
      const match = pattern && pattern.exec(markup());
      if (!match) return "";
      return CleanText(match.length > 1 && match[1] !== undefined ? match[1] : match[0]);
    }
    return "";
  }

  function FirstValue(sources, document, markup) {
    for (const source of sources || []) {
      const value = ValueOf(source, document, markup);
      if (value) return value;
    }
    return "";
  }

  function MetaContent(document, property) {
    const meta = document.querySelector(`meta[property="${property}"], meta[name="${property}"]`);
    return meta ? CleanText(meta.getAttribute("content") || "") : "";
  }

  // The page's <title> without what the shop puts around every name.
  function TitleOfPage(document, shop) {
    let title = CleanText(document.title || "");
    for (const cut of [shop.title_prefix, shop.title_suffix]) {
      const pattern = cut && Pattern(cut);
      if (pattern) title = title.replace(pattern, "").trim();
    }
    return title;
  }

  function AbsoluteAddress(text, base) {
    if (!text) return null;
    try {
      const url = new URL(text.startsWith("//") ? "https:" + text : text, base);
      return url.protocol === "https:" || url.protocol === "http:" ? url.href : null;
    } catch {
      return null;
    }
  }

  // What the page shows now: {title, price (text as shown or null), inStock, picture}.
  Prixolo.ReadItem = function (shop, document, address) {
    let markupText = null;
    const markup = () => (markupText ??= document.documentElement.outerHTML);
    const title =
      FirstValue(shop.title, document, markup) || MetaContent(document, "og:title") ||
      TitleOfPage(document, shop);
    const price = FirstValue(shop.price, document, markup) || null;
    const availability = FirstValue(shop.availability, document, markup);
    const outOfStock = (shop.out_of_stock || []).some((source) => {
      const pattern = Pattern(source);
      return pattern && availability && pattern.test(availability);
    });
    const picture = AbsoluteAddress(
      FirstValue(shop.picture, document, markup) || MetaContent(document, "og:image"), address);
    return { title: title.slice(0, 300), price: outOfStock ? null : price, inStock: !outOfStock, picture };
  };

  // Reads the page until it shows a price (or says the item is out of stock), looking again as
  // the page's scripts change it, for at most `timeoutMs`. Resolves with the last reading.
  Prixolo.WaitForItem = function (shop, document, address, timeoutMs) {
    return new Promise((resolve) => {
      let reading = Prixolo.ReadItem(shop, document, address);
      const done = () => reading.title && (reading.price || !reading.inStock);
      if (done()) {
        resolve(reading);
        return;
      }
      let pending = null;
      const observer = new MutationObserver(() => {
        if (pending) return;
        // Pages change in bursts; one reading per burst.
        pending = setTimeout(() => {
          pending = null;
          reading = Prixolo.ReadItem(shop, document, address);
          if (done()) finish();
        }, 100);
      });
      const timer = setTimeout(() => {
        reading = Prixolo.ReadItem(shop, document, address);
        finish();
      }, timeoutMs);
      function finish() {
        observer.disconnect();
        clearTimeout(timer);
        clearTimeout(pending);
        resolve(reading);
      }
      observer.observe(document.documentElement, {
        subtree: true, childList: true, characterData: true, attributes: true,
      });
    });
  };
})(globalThis.Prixolo);
