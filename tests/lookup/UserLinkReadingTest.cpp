// The program reads a pasted link with QString, the price service with UTF-8 (when a watch names
// an item by the link a user copied); both must read every link the same way, or the service
// would watch another item than the one the program queries.

#include <gtest/gtest.h>

#include "lookup/Shops.h"
#include "service/shops/UserLinks.h"
#include "tests/support/HostSettingsBuilder.h"

namespace prixolo {
namespace {

TEST(UserLinkReading, TheServiceReadsAPastedLinkAsTheProgramDoes) {
    const char* const links[] = {
        "https://item.taobao.com/item.htm?id=123456789&spm=a1",
        "https://detail.tmall.com/item.htm?spm=x&id=600000000001",
        "http://item.taobao.com/item.htm?id=1234",                  // id too short
        "https://item.taobao.com/item.htm?id=1234567890123456",     // id too long
        "https://item.taobao.com/item.htm?spm=no-id",               // no id marker
        "商品 https://item.taobao.com/item.htm?id=123456789 好价",  // text around the link
        "价格https://item.taobao.com/item.htm?spm=1",               // no id marker after other text
        "https://item.taobao.com/item.htm?id=12😀345",               // a character beyond the BMP
        "https://item.jd.com/100012345678.html",
        "http://item.jd.com/100012345678.html?来源=京东#评价",
        "https://item.m.jd.com/product/100012345678.html",
        "https://item.jd.com/100012345678",        // no end marker
        " https://item.jd.com/100012345678.html",  // a leading blank
        "http://product.dangdang.com/29123456.html",
        "https://www.amazon.cn/dp/b0abcdefgh/ref=x",
        "https://www.amazon.cn/gp/product/b0abcdefgh",
        "https://product.suning.com/0000000000/12345678.html",
        "ftp://item.jd.com/100012345678.html",
        "",
    };
    const HostSettings hosts = HostSettingsBuilder().Build();
    const service::HostSettings plain = ToPlainHostSettings(hosts);
    for (const char* link : links) {
        for (const ShopEntry& row : kShops) {
            SCOPED_TRACE(std::string(link) + " as " + std::string(row.key));
            const UserLinkMatch program = MatchUserLink(row, QString::fromUtf8(link), hosts);
            const service::UserLinkMatch service = service::MatchUserLink(row, link, plain);
            EXPECT_EQ(service.matched, program.matched);
            EXPECT_EQ(service.cutsId, program.cutsId);
            EXPECT_EQ(service.idFits, program.idFits);
            EXPECT_EQ(service.id, program.id.toStdString());
            EXPECT_EQ(service.queryLink, program.queryLink.toStdString());
        }
    }
}

}  // namespace
}  // namespace prixolo
