// One table: pages and price answers people saved from the real shops (see pages/SOURCES.md),
// served from 127.0.0.1 with the charset header their shop sent, through the shipped rules. The
// expected title, price and picture were read off each page and answer by hand.

#ifdef _WIN32
#include <windows.h>
#endif
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QStringEncoder>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "service/collect/CollectItem.h"
#include "service/collect/HttpPageFetcher.h"
#include "tests/service/support/FakeShop.h"

namespace prixolo::service {
namespace {

enum class Stored { AsSent, Utf8ToBeSentAsGbk };

struct RealPage {
    std::string name;
    std::string file;         // under pages/
    Stored stored;            // whoever saved the page may have re-encoded it
    std::string contentType;  // as the shop sent it
    ItemRef item;
    std::string target;  // where the shipped rules look for the item's page
    CollectOutcome outcome;
    std::string title;
    std::optional<std::int64_t> priceFen;
    std::string picture;
    // A saved price answer served where the rules ask for the price (JD fills its price in by
    // script). The saved answers were recorded for other items than the saved pages: the
    // collector reads the price the answer gives and does not hold its id to the page's.
    std::string priceFile = "";
    std::string priceTarget = "";
};

std::ostream& operator<<(std::ostream& out, const RealPage& page) { return out << page.name; }

std::string ReadPage(const std::string& file) {
    std::ifstream in(std::string(PRIXOLO_REAL_PAGES) + "/" + file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the saved page " + file);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string Utf8ToGb18030(const std::string& utf8) {
#ifdef _WIN32
    // Qt has no GB18030 encoder on Windows (it has no ICU there): the system's code page, or
    // GBK's where it has none (Wine), which holds every character of these pages.
    const UINT codePage = IsValidCodePage(54936) ? 54936 : 936;
    const QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    const auto* wide = reinterpret_cast<const wchar_t*>(text.utf16());
    const int size = WideCharToMultiByte(codePage, 0, wide, static_cast<int>(text.size()), nullptr,
                                         0, nullptr, nullptr);
    std::string encoded(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    WideCharToMultiByte(codePage, 0, wide, static_cast<int>(text.size()), encoded.data(), size,
                        nullptr, nullptr);
    return encoded;
#else
    QStringEncoder encoder("GB18030");
    const QByteArray encoded =
        encoder.encode(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
    return std::string(encoded.constData(), static_cast<std::size_t>(encoded.size()));
#endif
}

class RealPagesTest : public ::testing::TestWithParam<RealPage> {
  protected:
    static void SetUpTestSuite() { shop_ = new testing::FakeShop(); }
    static void TearDownTestSuite() {
        delete shop_;
        shop_ = nullptr;
    }
    static testing::FakeShop* shop_;
};
testing::FakeShop* RealPagesTest::shop_ = nullptr;

TEST_P(RealPagesTest, ReadsWhatThePageSays) {
    const RealPage& page = GetParam();
    std::string body = ReadPage(page.file);
    if (page.stored == Stored::Utf8ToBeSentAsGbk) body = Utf8ToGb18030(body);
    shop_->Serve(page.target, std::move(body), page.contentType);
    if (!page.priceFile.empty())
        shop_->Serve(page.priceTarget, ReadPage(page.priceFile), "application/json;charset=utf-8");

    const ShopRules rules = shop_->ShippedRulesPointedHere(/*enableEveryShop=*/true);
    HttpPageFetcher fetcher;
    const CollectResult result = CollectItem(rules, page.item, fetcher);

    ASSERT_EQ(result.outcome, page.outcome) << result.detail;
    EXPECT_EQ(result.observation.title, page.title);
    EXPECT_EQ(result.observation.priceFen, page.priceFen);
    EXPECT_EQ(result.observation.imageUrl, page.picture);
    EXPECT_EQ(result.unknownCharsets, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Shops, RealPagesTest,
    ::testing::Values(
        // A variant item: the price is a range; the page's frames carry Taobao's captcha marker
        // ("x5secdata"); the browser saved it as UTF-8, Taobao sent it as GBK.
        RealPage{"Taobao2020RangeAndCaptchaMarker", "taobao-2020-562283240178.html",
                 Stored::Utf8ToBeSentAsGbk, "text/html;charset=GBK",
                 ItemRef{Shop::Taobao, "562283240178", ""},
                 "/item.taobao.com/item.htm?id=562283240178", CollectOutcome::Ok,
                 "乳白亚克力外壳 60%键盘外壳 poker外壳无加强筋底壳透光外壳", 14900,
                 "https://gd3.alicdn.com/imgextra/i3/134583372/"
                 "TB2eWJ.h1OSBuNjy0FdXXbDnVXa_!!134583372.jpg_400x400.jpg"},
        // Tmall: a range without spaces, a GBK page sent with its header, the marker in a frame.
        RealPage{"Tmall2020GbkRangeAndCaptchaMarker", "tmall-2020-605258110430.html",
                 Stored::AsSent, "text/html;charset=GBK", ItemRef{Shop::Taobao, "605258110430", ""},
                 "/item.taobao.com/item.htm?id=605258110430", CollectOutcome::Ok,
                 "【官网价直降】Apple/苹果 iPhone 11 4G全网通智能手机正品苏宁易购官方旗舰店苹果11",
                 549900,
                 "https://img.alicdn.com/imgextra/i3/2616970884/"
                 "O1CN01TOc9jZ1IOujNdnN64_!!2616970884.jpg_430x430q90.jpg"},
        // JD 2018, GBK: the name in pageConfig only as \uXXXX escapes, the shown name in
        // .sku-name; the answer's "p" is the price, "tpp" a members' price next to it.
        RealPage{"Jd2018GbkPageAndAnswerWithMembersPrice", "jd-2018-3888216.html",
                 Stored::Utf8ToBeSentAsGbk, "text/html; charset=gbk",
                 ItemRef{Shop::Jd, "3888216", ""}, "/item.jd.com/3888216.html", CollectOutcome::Ok,
                 "【新年货】华为 畅享6 金色 移动联通电信4G手机 双卡双待", 12900,
                 "https://img11.360buyimg.com/n1/s450x450_jfs/t3637/275/652996370/280419/"
                 "2a134044/58105e15N75fb0595.jpg",
                 "jd-price-2019-1419126.json", "/p.3.cn/prices/mgets?skuIds=J_3888216"},
        // The same page with a 2020 answer whose keys come in another order.
        RealPage{"Jd2018GbkPageAndAnswerPriceFirst", "jd-2018-3888216.html",
                 Stored::Utf8ToBeSentAsGbk, "text/html; charset=gbk",
                 ItemRef{Shop::Jd, "3888216", ""}, "/item.jd.com/3888216.html", CollectOutcome::Ok,
                 "【新年货】华为 畅享6 金色 移动联通电信4G手机 双卡双待", 549900,
                 "https://img11.360buyimg.com/n1/s450x450_jfs/t3637/275/652996370/280419/"
                 "2a134044/58105e15N75fb0595.jpg",
                 "jd-price-2020-100004770235.json", "/p.3.cn/prices/mgets?skuIds=J_3888216"},
        // JD 2019, GBK, only the page's first 1000 characters: no name, no picture, the <title>
        // is all there is. JD puts the brand and model in 【】 before the name there.
        RealPage{"Jd2019GbkPageHeadTitleTagOnly", "jd-2019-100003294619-first-1000-chars.html",
                 Stored::Utf8ToBeSentAsGbk, "text/html; charset=gbk",
                 ItemRef{Shop::Jd, "100003294619", ""}, "/item.jd.com/100003294619.html",
                 CollectOutcome::Ok,
                 "海尔（Haier）16升零冷水燃气热水器天然气 水气双调恒温智能浴缸注水 8年质保 "
                 "JSQ31-16WJS2(12T)",
                 5500, "", "jd-price-2020-12508277.json",
                 "/p.3.cn/prices/mgets?skuIds=J_100003294619"}),
    [](const ::testing::TestParamInfo<RealPage>& info) { return info.param.name; });

}  // namespace
}  // namespace prixolo::service
