// Which shop an address belongs to and whether it is an item page, by the shops table the price
// service serves (the same table the program reads).
"use strict";

globalThis.Prixolo = globalThis.Prixolo || {};

(function (Prixolo) {
  function HostMatches(hostname, entry) {
    const host = entry.host.toLowerCase();
    return hostname === host || (entry.sub_domains && hostname.endsWith("." + host));
  }

  // True when the address names one item the way the shop's item links do.
  function IsItemAddress(itemPath, url) {
    switch (itemPath) {
      case "id_parameter":
        return /^\d+$/.test(url.searchParams.get("id") || "");
      case "digits_page":
        return /\/\d+\.html$/.test(url.pathname);
      case "asin_page":
        return /\/dp\/[A-Za-z0-9]{10}(\/|$)/.test(url.pathname);
      case "shop_code_digits_page":
        return /^\/\d+\/\d+\.html$/.test(url.pathname);
      default:
        return false;
    }
  }

  // The shop of an item page at `address`, or null.
  Prixolo.ShopOfItemPage = function (shops, address) {
    let url;
    try {
      url = new URL(address);
    } catch {
      return null;
    }
    const hostname = url.hostname.toLowerCase();
    for (const shop of shops) {
      if (shop.hosts.some((entry) => HostMatches(hostname, entry)) &&
          IsItemAddress(shop.item_path, url)) {
        return shop;
      }
    }
    return null;
  };
})(globalThis.Prixolo);
