#include "service/collect/CollectItem.h"

#include <memory>
#include <variant>

#include "service/collect/DeclaredCharset.h"
#include "service/collect/ExtractedText.h"
#include "service/collect/GenericReaders.h"
#include "service/collect/HtmlPage.h"
#include "service/collect/JsonResponse.h"
#include "service/collect/PriceText.h"
#include "service/collect/ResponseClassification.h"
#include "service/collect/TextDecoding.h"
#include "service/collect/TextHelpers.h"

namespace prixolo::service {
namespace {

constexpr std::size_t kMaxTitleBytes = 512;
constexpr std::size_t kMaxPictureUrlBytes = 2048;

// One request's response, decoded, parsed as HTML on demand.
class Response {
  public:
    Response(std::string name, FetchedPage page, ResponseVerdict verdict, std::string text)
        : name_(std::move(name)),
          page_(std::move(page)),
          verdict_(std::move(verdict)),
          text_(std::move(text)) {}

    const std::string& Name() const { return name_; }
    const FetchedPage& Page() const { return page_; }
    const ResponseVerdict& Verdict() const { return verdict_; }
    bool Usable() const { return verdict_.outcome == CollectOutcome::Ok; }
    const std::string& Text() const { return text_; }

    const HtmlPage& Html() {
        if (!html_) html_ = std::make_unique<HtmlPage>(text_);
        return *html_;
    }

  private:
    std::string name_;
    FetchedPage page_;
    ResponseVerdict verdict_;
    std::string text_;
    std::unique_ptr<HtmlPage> html_;
};

// What the readers found so far; each reader fills only what is still missing.
struct FoundItem {
    std::optional<std::string> title;
    std::optional<std::int64_t> priceFen;
    std::optional<std::string> picture;
    bool availabilityKnown = false;
    bool outOfStock = false;
};

// The raw text a source points at; cleaning and checking are the caller's.
std::optional<std::string> ReadSource(const FieldSource& source, std::vector<Response>& responses) {
    for (Response& response : responses) {
        if (response.Name() != source.request) continue;
        if (!response.Usable()) return std::nullopt;
        if (!source.xpath.empty()) return response.Html().FirstText(source.xpath);
        if (!source.json.empty()) return JsonTextAt(response.Text(), source.json);
        return source.pattern ? source.pattern->Find(response.Text()) : std::nullopt;
    }
    return std::nullopt;
}

// The first value of the field's sources that `accept` takes.
template <typename Accept>
auto FirstAccepted(const FieldRule& rule, std::vector<Response>& responses, Accept accept)
    -> decltype(accept(std::string())) {
    for (const FieldSource& source : rule.sources) {
        if (const std::optional<std::string> value = ReadSource(source, responses)) {
            if (auto accepted = accept(*value)) return accepted;
        }
    }
    return std::nullopt;
}

std::optional<std::string> AcceptTitle(const std::string& text) {
    std::string title = CutUtf8(CleanExtractedText(text), kMaxTitleBytes);
    if (!LooksLikeTitle(title)) return std::nullopt;
    return title;
}

std::optional<std::int64_t> AcceptPrice(const std::string& text) {
    return ParsePriceFen(CleanExtractedText(text));
}

// An absolute http(s) picture URL; protocol-relative ones become https, path-absolute ones take
// the page's scheme and host.
std::optional<std::string> AcceptPicture(const std::string& text, const std::string& pageUrl) {
    const std::string trimmed = CleanExtractedText(text);
    if (trimmed.empty() || trimmed.size() > kMaxPictureUrlBytes) return std::nullopt;
    if (trimmed.find(' ') != std::string::npos) return std::nullopt;
    for (const char c : trimmed) {
        if (c == '"' || c == '<' || c == '>' || c == '\\') return std::nullopt;
    }
    std::string url;
    if (trimmed.rfind("//", 0) == 0) {
        url = "https:" + trimmed;
    } else if (trimmed.front() == '/') {
        const std::size_t scheme = pageUrl.find("://");
        if (scheme == std::string::npos) return std::nullopt;
        const std::size_t pathStart = pageUrl.find('/', scheme + 3);
        url = pageUrl.substr(0, pathStart) + trimmed;
    } else {
        url = trimmed;
    }
    if (HostOf(url).empty()) return std::nullopt;
    return url;
}

bool MatchesAny(const std::vector<TextPattern>& patterns, const std::string& value) {
    for (const TextPattern& pattern : patterns) {
        if (pattern.Matches(value)) return true;
    }
    return false;
}

// The shop's own rules.
FoundItem ReadWithRules(const ShopRule& rule, std::vector<Response>& responses,
                        const std::string& pageUrl) {
    FoundItem found;
    found.title = FirstAccepted(rule.title, responses, AcceptTitle);
    found.priceFen = FirstAccepted(rule.price, responses, AcceptPrice);
    found.picture = FirstAccepted(rule.picture, responses, [&](const std::string& text) {
        return AcceptPicture(text, pageUrl);
    });
    if (auto availability = FirstAccepted(rule.availability, responses, [](const std::string& t) {
            return std::optional<std::string>(CleanExtractedText(t));
        })) {
        found.availabilityKnown = true;
        found.outOfStock = MatchesAny(rule.outOfStockPatterns, *availability);
    }
    return found;
}

// JSON-LD, then OpenGraph, then microdata, each filling only what is still missing.
void ReadGenerically(FoundItem& found, const HtmlPage& html, const std::string& pageUrl) {
    if (found.title && found.priceFen && found.picture && found.availabilityKnown) return;
    for (const FoundFields& fields : {ReadJsonLd(html), ReadOpenGraph(html), ReadMicrodata(html)}) {
        if (!found.title && fields.title) found.title = AcceptTitle(*fields.title);
        if (!found.priceFen && fields.price) found.priceFen = AcceptPrice(*fields.price);
        if (!found.picture && fields.picture)
            found.picture = AcceptPicture(*fields.picture, pageUrl);
        if (!found.availabilityKnown && fields.availability) {
            found.availabilityKnown = true;
            found.outOfStock = SaysOutOfStock(CleanExtractedText(*fields.availability));
        }
    }
}

// The last resort: the page's <title> without what the shop puts around every name. The prefix
// goes first: its pattern may look at the suffix to know the page's layout.
std::optional<std::string> TitleOfTitleTag(const ShopRule& rule, const HtmlPage& html) {
    std::optional<std::string> text = html.FirstText("/html/head/title");
    if (!text) text = html.FirstText("//title");
    if (!text) return std::nullopt;
    std::string title = CleanExtractedText(*text);
    if (rule.titlePrefix) title = rule.titlePrefix->Remove(title);
    if (rule.titleSuffix) title = CleanExtractedText(rule.titleSuffix->Remove(title));
    return AcceptTitle(title);
}

CollectResult Failed(const ResponseVerdict& verdict) {
    CollectResult result;
    result.outcome = verdict.outcome;
    result.detail = verdict.detail;
    result.host = verdict.host;
    return result;
}

CollectResult Failed(CollectOutcome outcome, std::string detail) {
    return Failed(ResponseVerdict{outcome, std::move(detail), ""});
}

// Fetches and decodes every request's response in order. Fails when the page fails: without it
// no API response is worth asking for.
std::variant<std::vector<Response>, CollectResult> FetchAll(const ShopRule& rule,
                                                            const std::vector<std::string>& urls,
                                                            PageFetcher& fetcher,
                                                            int& unknownCharsets) {
    std::vector<Response> responses;
    for (std::size_t i = 0; i < urls.size(); ++i) {
        FetchedPage page = fetcher.Fetch(urls[i], rule.redirectDomains, rule.headers);
        std::string text;
        ResponseVerdict verdict = JudgeStatus(page, urls[i]);
        if (verdict.outcome == CollectOutcome::Ok)
            verdict = JudgeFinalUrl(page, urls[i], rule.blockedUrls);
        if (verdict.outcome == CollectOutcome::Ok) {
            const ChosenCharset charset = ChooseCharset(page.contentType, page.body, rule.charset);
            unknownCharsets += charset.unknownDeclared ? 1 : 0;
            text = DecodeToUtf8(page.body, charset.name);
            page.body.clear();
            page.body.shrink_to_fit();
            // An API response has no title to tell it from a captcha page.
            if (i > 0 && HasBlockedMarker(text, rule.blockedMarkers))
                verdict = BlockedByMarker(page, urls[i]);
        }
        if (i == 0 && verdict.outcome != CollectOutcome::Ok) return Failed(verdict);
        responses.emplace_back(rule.requests[i].name, std::move(page), std::move(verdict),
                               std::move(text));
    }
    return responses;
}

// The outcome of what was found. A page that gives title or picture but no price still hands
// them over (as Empty): the item's looks are kept up to date and the rule counts as broken.
CollectResult Assemble(const FoundItem& found, const std::vector<Response>& responses,
                       const std::string& requestedUrl, const std::string& pageUrl) {
    CollectResult result;
    result.host = HostOf(pageUrl);
    result.observation.title = found.title.value_or("");
    result.observation.imageUrl = found.picture.value_or("");
    if (!found.priceFen && !found.outOfStock) {
        result.outcome = CollectOutcome::Empty;
        result.detail = "在 " + HostOf(requestedUrl) + " 上找不到价格";
        // A failed price API says more than "no price": a blocked or unreachable API host backs
        // off like a page would. "Not found" from the API does not make the item gone while its
        // page is there: the API moved, and that is a broken rule.
        for (const Response& response : responses) {
            if (response.Usable()) continue;
            const ResponseVerdict& verdict = response.Verdict();
            result.detail = verdict.detail;
            if (verdict.outcome == CollectOutcome::Gone) break;
            result.outcome = verdict.outcome;
            result.host = verdict.host;
            break;
        }
        return result;
    }
    result.outcome = CollectOutcome::Ok;
    result.observation.availability =
        found.outOfStock ? Availability::OutOfStock : Availability::InStock;
    if (!found.outOfStock) result.observation.priceFen = found.priceFen;
    result.detail = found.outOfStock ? "缺货" : "ok";
    return result;
}

}  // namespace

CollectResult CollectItem(const ShopRules& rules, const ItemRef& item, PageFetcher& fetcher) {
    const ShopRule* rule = rules.Find(item.shop);
    if (!rule) return Failed(CollectOutcome::Disabled, "没有 " + ShopName(item.shop) + " 的规则");
    if (!rules.AcceptsId(item))
        return Failed(CollectOutcome::Refused, "商品编号不符合 " + ShopName(item.shop) + " 的检查");
    if (!rule->enabled)
        return Failed(CollectOutcome::Disabled, ShopName(item.shop) + " 的规则已关闭");

    std::vector<std::string> urls;
    for (const RequestTemplate& request : rule->requests) {
        std::optional<std::string> url = ComposeUrl(request.urlTemplate, item);
        if (!url) return Failed(CollectOutcome::Refused, "no URL can be made for this item");
        urls.push_back(std::move(*url));
    }

    int unknownCharsets = 0;
    auto fetched = FetchAll(*rule, urls, fetcher, unknownCharsets);
    if (auto* failed = std::get_if<CollectResult>(&fetched)) {
        failed->unknownCharsets = unknownCharsets;
        return *failed;
    }
    std::vector<Response>& responses = std::get<std::vector<Response>>(fetched);
    Response& page = responses.front();
    const std::string pageUrl = page.Page().finalUrl.empty() ? urls.front() : page.Page().finalUrl;

    FoundItem found = ReadWithRules(*rule, responses, pageUrl);
    ReadGenerically(found, page.Html(), pageUrl);
    // Product pages mention captcha scripts too: only a page without a title of its own is a
    // captcha page. Its <title> does not count: a captcha page has one as well.
    if (!found.title && HasBlockedMarker(page.Text(), rule->blockedMarkers)) {
        CollectResult blocked = Failed(BlockedByMarker(page.Page(), urls.front()));
        blocked.unknownCharsets = unknownCharsets;
        return blocked;
    }
    if (!found.title) found.title = TitleOfTitleTag(*rule, page.Html());

    CollectResult result = Assemble(found, responses, urls.front(), pageUrl);
    result.unknownCharsets = unknownCharsets;
    return result;
}

}  // namespace prixolo::service
