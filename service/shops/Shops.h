#pragma once

// The shops the program and the price service know, one row each: names, the hosts of their
// links, how a pasted link names an item and the link the lookup queries the service with, and
// how the service reads that link back. Everything that loops over shops reads this table; a new
// shop is one row here plus its section in the service's rules file (service/rules/shops.toml).

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "service/shops/HostSettings.h"

namespace prixolo::service {

// Tmall items are Taobao items.
enum class Shop { Taobao, Jd, Dangdang, Amazon, Suning };

// Where a shop's links are found in what the user pasted.
enum class LinkMatch {
    ContainsHost,    // the host anywhere in the link
    StartsWithHost,  // "http://" or "https://", the host and the form's path
};

// One form of a user's link: the host it names, the path right after it that the form needs, and
// the text between that and the item id.
struct UserLinkForm {
    bool used = false;  // false: an unused slot
    HostSetting host = HostSetting::PriceServiceHost;
    std::string_view path;
    std::string_view beforeId;
};

// How the link the lookup sends names the item, which is what the service reads back.
enum class ItemPath {
    IdParameter,         // "?id=<digits>" anywhere in the query
    DigitsPage,          // "/<digits>.html"
    AsinPage,            // "/dp/<10 letters or digits>"
    ShopCodeDigitsPage,  // "/<seller code digits>/<digits>.html"
};

// A host of the links the service reads, alone or with its sub-domains.
struct LinkHost {
    bool used = false;  // false: an unused slot
    HostSetting host = HostSetting::PriceServiceHost;
    bool subDomains = false;
};

constexpr UserLinkForm FormAt(HostSetting host, std::string_view path = {},
                              std::string_view beforeId = {}) {
    return UserLinkForm{true, host, path, beforeId};
}
constexpr LinkHost HostAlone(HostSetting host) { return LinkHost{true, host, false}; }
constexpr LinkHost HostAndSubDomains(HostSetting host) { return LinkHost{true, host, true}; }

struct ShopEntry {
    Shop shop = Shop::Taobao;
    // "jd": the rules file's section, the store's shop column, the item keys' prefix and the
    // metrics label.
    std::string_view key;
    std::string_view displayName;  // the record's shop name, UTF-8

    // Reading a pasted link.
    LinkMatch linkMatch = LinkMatch::StartsWithHost;
    std::array<UserLinkForm, 2> userLinks{};  // tried in order; the first that matches counts
    // The markers the id is cut between; an empty start cuts right after the matched form.
    std::string_view idStart;
    std::string_view idEnd;
    int shortestId = 0;  // 0: any length
    int longestId = 0;
    bool upperCaseId = false;
    bool queriesUserLink = false;  // the query sends the pasted link itself, not the composed one

    // The link the lookup queries the service with for an item: {host} is queryHost's value,
    // {id} the item id, {shop_code} the seller code.
    HostSetting queryHost = HostSetting::PriceServiceHost;
    std::string_view queryLink;
    bool queryLinkEscaped = false;  // the query link is percent-encoded ("http%3A%2F%2F...")

    // The hosts the service takes links of this shop from, and how those links name items.
    std::array<LinkHost, 3> linkHosts{};
    ItemPath itemPath = ItemPath::DigitsPage;
};

namespace shop_rows {

constexpr ShopEntry Taobao() {
    ShopEntry row;
    row.shop = Shop::Taobao;
    row.key = "taobao";
    row.displayName = "淘宝";
    row.linkMatch = LinkMatch::ContainsHost;
    row.userLinks = {FormAt(HostSetting::TmallDomain), FormAt(HostSetting::TaobaoDomain)};
    row.idStart = "id=";
    row.idEnd = "&";
    row.shortestId = 5;
    row.longestId = 15;
    row.queryHost = HostSetting::TaobaoItemHost;
    row.queryLink = "http://{host}/item.htm?id={id}";
    row.linkHosts = {HostAlone(HostSetting::TaobaoItemHost),
                     HostAndSubDomains(HostSetting::TmallDomain),
                     HostAndSubDomains(HostSetting::TaobaoDomain)};
    row.itemPath = ItemPath::IdParameter;
    return row;
}

constexpr ShopEntry Jd() {
    ShopEntry row;
    row.shop = Shop::Jd;
    row.key = "jd";
    row.displayName = "京东";
    row.linkMatch = LinkMatch::StartsWithHost;
    row.userLinks = {FormAt(HostSetting::JdItemHost, "", "/"),
                     FormAt(HostSetting::JdMobileItemHost, "/product/", "")};
    row.idEnd = ".html";
    row.queryHost = HostSetting::JdItemHost;
    row.queryLink = "http://{host}/{id}.html";
    row.linkHosts = {HostAlone(HostSetting::JdItemHost)};
    row.itemPath = ItemPath::DigitsPage;
    return row;
}

constexpr ShopEntry Dangdang() {
    ShopEntry row;
    row.shop = Shop::Dangdang;
    row.key = "dangdang";
    row.displayName = "当当";
    row.linkMatch = LinkMatch::StartsWithHost;
    row.userLinks = {FormAt(HostSetting::DangdangProductHost, "", "/")};
    row.idEnd = ".html";
    row.queryHost = HostSetting::DangdangProductHost;
    row.queryLink = "http://{host}/{id}.html";
    row.linkHosts = {HostAlone(HostSetting::DangdangProductHost)};
    row.itemPath = ItemPath::DigitsPage;
    return row;
}

constexpr ShopEntry Amazon() {
    ShopEntry row;
    row.shop = Shop::Amazon;
    row.key = "amazon";
    row.displayName = "亚马逊";
    row.linkMatch = LinkMatch::StartsWithHost;
    row.userLinks = {FormAt(HostSetting::AmazonCnHost)};
    row.idStart = "/dp/";
    row.idEnd = "/";
    row.upperCaseId = true;
    row.queryHost = HostSetting::AmazonCnHost;
    row.queryLink = "http%3A%2F%2F{host}%2Fdp%2F{id}";
    row.queryLinkEscaped = true;
    row.linkHosts = {HostAlone(HostSetting::AmazonCnHost)};
    row.itemPath = ItemPath::AsinPage;
    return row;
}

constexpr ShopEntry Suning() {
    ShopEntry row;
    row.shop = Shop::Suning;
    row.key = "suning";
    row.displayName = "苏宁";
    row.linkMatch = LinkMatch::ContainsHost;
    row.userLinks = {FormAt(HostSetting::SuningDomain)};
    row.queriesUserLink = true;
    row.queryHost = HostSetting::SuningDomain;
    row.queryLink = "http://product.{host}/{shop_code}/{id}.html";
    row.linkHosts = {HostAndSubDomains(HostSetting::SuningDomain)};
    row.itemPath = ItemPath::ShopCodeDigitsPage;
    return row;
}

}  // namespace shop_rows

inline constexpr std::array<ShopEntry, 5> kShops = {shop_rows::Taobao(), shop_rows::Jd(),
                                                    shop_rows::Dangdang(), shop_rows::Amazon(),
                                                    shop_rows::Suning()};

// The path of the price service's record query, which the lookup sends every shop's query link to.
inline constexpr char kPriceQueryPath[] = "/ext/productLinkSearch";

// The rows are in the enum's order, so a shop is its own index.
constexpr const ShopEntry& ShopRow(Shop shop) { return kShops[static_cast<std::size_t>(shop)]; }

// The link the lookup queries the service with for an item: the row's form filled in.
std::string QueryLinkOf(const ShopEntry& row, const HostSettings& hosts, std::string_view id,
                        std::string_view shopCode = {});
// The item's page as people open it: the query link, without the escapes of the escaped form.
std::string PageLinkOf(const ShopEntry& row, const HostSettings& hosts, std::string_view id,
                       std::string_view shopCode = {});

}  // namespace prixolo::service
