#pragma once

// GET /api/v1/shops: the shops table and the page rules in use, for the browser helper, which
// recognises item pages by the same table the program and the service read and finds the fields
// on the live page by the same rules the collector uses on a fetched one:
//   {"shops":[{"key":"jd","name":"京东","hosts":[{"host":"item.jd.com","sub_domains":false}],
//              "item_path":"digits_page","collected":true,
//              "title":[{"xpath":"..."},{"regex":"..."}],"price":[...],"picture":[...],
//              "availability":[...],"out_of_stock":["..."],"title_prefix":null,
//              "title_suffix":"..."}]}
// item_path is "id_parameter" ("?id=<digits>"), "digits_page" ("/<digits>.html"), "asin_page"
// ("/dp/<asin>") or "shop_code_digits_page" ("/<code>/<digits>.html"). Only the rules that read
// the item's own page are given (a price API's answers are the collector's business); regular
// expressions are PCRE as written in the rules file. collected: whether the service itself
// collects the shop's items.

#include <string>

#include "service/answer/ItemKeys.h"
#include "service/collect/ShopRules.h"

namespace prixolo::service {

std::string ShopTableJsonText(const ShopRules& rules, const ShopHosts& hosts);

}  // namespace prixolo::service
