#include "service/collect/CollectItem.h"

#include <memory>
#include <nlohmann/json.hpp>

#include "service/collect/AnswerClassification.h"
#include "service/collect/GenericReaders.h"
#include "service/collect/HtmlPage.h"
#include "service/collect/JsonAnswer.h"
#include "service/collect/PriceText.h"
#include "service/collect/TextDecoding.h"
#include "service/collect/TextHelpers.h"
#include "service/collect/TextPattern.h"

namespace prixolo::service {
namespace {

constexpr std::size_t kMaxTitleBytes = 512;
constexpr std::size_t kMaxPictureUrlBytes = 2048;

// One request's answer, parsed on demand.
class Answer {
  public:
    Answer(std::string name, FetchedPage page, AnswerVerdict verdict, std::string text)
        : name_(std::move(name)),
          page_(std::move(page)),
          verdict_(std::move(verdict)),
          text_(std::move(text)) {}

    const std::string& Name() const { return name_; }
    const FetchedPage& Page() const { return page_; }
    const AnswerVerdict& Verdict() const { return verdict_; }
    bool Usable() const { return verdict_.outcome == CollectOutcome::Ok; }
    const std::string& Text() const { return text_; }

    const HtmlPage& Html() {
        if (!html_) html_ = std::make_unique<HtmlPage>(text_);
        return *html_;
    }
    const std::optional<nlohmann::json>& Json() {
        if (!jsonParsed_) json_ = ParseJsonOrJsonp(text_), jsonParsed_ = true;
        return json_;
    }

  private:
    std::string name_;
    FetchedPage page_;
    AnswerVerdict verdict_;
    std::string text_;
    std::unique_ptr<HtmlPage> html_;
    std::optional<nlohmann::json> json_;
    bool jsonParsed_ = false;
};

std::optional<std::string> ReadSource(const FieldSource& source, std::vector<Answer>& answers) {
    for (Answer& answer : answers) {
        if (answer.Name() != source.request) continue;
        if (!answer.Usable()) return std::nullopt;
        if (!source.xpath.empty()) return answer.Html().FirstText(source.xpath);
        if (!source.json.empty()) {
            const std::optional<nlohmann::json>& json = answer.Json();
            return json ? JsonTextAt(*json, source.json) : std::nullopt;
        }
        try {
            std::optional<std::string> found = TextPattern(source.regex).Find(answer.Text());
            if (found) *found = CollapseSpaces(*found);
            if (found && found->empty()) return std::nullopt;
            return found;
        } catch (const std::invalid_argument&) {
            return std::nullopt;  // the loader refuses such rules; a hand-made rule may not
        }
    }
    return std::nullopt;
}

// The first value of the field's sources that `accept` takes.
template <typename Accept>
auto FirstAccepted(const FieldRule& rule, std::vector<Answer>& answers, Accept accept)
    -> decltype(accept(std::string())) {
    for (const FieldSource& source : rule.sources) {
        if (const std::optional<std::string> value = ReadSource(source, answers)) {
            if (auto accepted = accept(*value)) return accepted;
        }
    }
    return std::nullopt;
}

std::optional<std::string> AcceptTitle(const std::string& text) {
    std::string title = CutUtf8(CollapseSpaces(text), kMaxTitleBytes);
    if (title.empty()) return std::nullopt;
    return title;
}

// An absolute http(s) picture URL; protocol-relative ones become https, path-absolute ones take
// the page's scheme and host.
std::optional<std::string> AcceptPicture(const std::string& text, const std::string& pageUrl) {
    const std::string trimmed = CollapseSpaces(text);
    if (trimmed.empty() || trimmed.size() > kMaxPictureUrlBytes) return std::nullopt;
    if (trimmed.find(' ') != std::string::npos) return std::nullopt;
    for (const char c : trimmed) {
        if (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '<' || c == '>' || c == '\\')
            return std::nullopt;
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

bool MatchesAny(const std::vector<std::string>& patterns, const std::string& value) {
    for (const std::string& pattern : patterns) {
        try {
            if (TextPattern(pattern).Matches(value)) return true;
        } catch (const std::invalid_argument&) {
        }
    }
    return false;
}

CollectResult Failed(CollectOutcome outcome, std::string detail, std::string host = "") {
    CollectResult result;
    result.outcome = outcome;
    result.detail = std::move(detail);
    result.host = std::move(host);
    return result;
}

}  // namespace

CollectResult CollectItem(const ShopRules& rules, const ItemRef& item, PageFetcher& fetcher) {
    const ShopRule* rule = rules.Find(item.shop);
    if (!rule) return Failed(CollectOutcome::Disabled, "no rules for " + ShopName(item.shop));
    if (!rules.AcceptsId(item))
        return Failed(CollectOutcome::Refused,
                      "the item id fails the check of " + ShopName(item.shop));
    if (!rule->enabled)
        return Failed(CollectOutcome::Disabled, "the rules of " + ShopName(item.shop) + " are off");

    std::vector<std::string> urls;
    for (const RequestTemplate& request : rule->requests) {
        std::optional<std::string> url = ComposeUrl(request.urlTemplate, item);
        if (!url) return Failed(CollectOutcome::Refused, "no URL can be made for this item");
        urls.push_back(std::move(*url));
    }

    std::vector<Answer> answers;
    for (std::size_t i = 0; i < urls.size(); ++i) {
        FetchedPage page = fetcher.Fetch(urls[i], rule->redirectDomains, rule->headers);
        std::string text;
        AnswerVerdict verdict = JudgeStatus(page, urls[i]);
        if (verdict.outcome == CollectOutcome::Ok) {
            text = DecodeToUtf8(page.body, rule->charset);
            page.body.clear();
            page.body.shrink_to_fit();
            verdict = JudgeContent(text, page, urls[i], rule->blockedMarkers, rule->blockedUrls);
        }
        // The page decides alone: without it no API answer is worth asking for.
        if (i == 0 && verdict.outcome != CollectOutcome::Ok)
            return Failed(verdict.outcome, verdict.detail, verdict.host);
        answers.emplace_back(rule->requests[i].name, std::move(page), std::move(verdict),
                             std::move(text));
    }
    // Decides the outcome only when no price turns up elsewhere.
    const AnswerVerdict* firstAuxFailure = nullptr;
    for (const Answer& answer : answers) {
        if (!answer.Usable()) {
            firstAuxFailure = &answer.Verdict();
            break;
        }
    }

    Answer& page = answers.front();
    const std::string pageUrl = page.Page().finalUrl.empty() ? urls.front() : page.Page().finalUrl;

    // The shop's own rules first.
    std::optional<std::string> title = FirstAccepted(rule->title, answers, AcceptTitle);
    std::optional<std::int64_t> priceFen = FirstAccepted(rule->price, answers, ParsePriceFen);
    std::optional<std::string> picture =
        FirstAccepted(rule->picture, answers,
                      [&](const std::string& text) { return AcceptPicture(text, pageUrl); });
    bool outOfStock = false;
    bool availabilityKnown = false;
    if (auto availability = FirstAccepted(rule->availability, answers, [](const std::string& text) {
            return std::optional<std::string>(text);
        })) {
        availabilityKnown = true;
        outOfStock = MatchesAny(rule->outOfStockPatterns, *availability);
    }

    // Then the generic readers, each filling only what is still missing.
    if (!title || !priceFen || !picture || !availabilityKnown) {
        const HtmlPage& html = page.Html();
        for (const FoundFields& found :
             {ReadJsonLd(html), ReadOpenGraph(html), ReadMicrodata(html)}) {
            if (!title && found.title) title = AcceptTitle(*found.title);
            if (!priceFen && found.price) priceFen = ParsePriceFen(*found.price);
            if (!picture && found.picture) picture = AcceptPicture(*found.picture, pageUrl);
            if (!availabilityKnown && found.availability) {
                availabilityKnown = true;
                outOfStock = SaysOutOfStock(*found.availability);
            }
        }
    }

    if (!priceFen && !outOfStock) {
        if (firstAuxFailure)
            return Failed(firstAuxFailure->outcome, firstAuxFailure->detail, firstAuxFailure->host);
        return Failed(CollectOutcome::Empty, "no price found on " + HostOf(urls.front()),
                      HostOf(pageUrl));
    }

    CollectResult result;
    result.outcome = CollectOutcome::Ok;
    result.host = HostOf(pageUrl);
    result.observation.title = title.value_or("");
    result.observation.imageUrl = picture.value_or("");
    result.observation.availability = outOfStock ? Availability::OutOfStock : Availability::InStock;
    if (!outOfStock) result.observation.priceFen = priceFen;
    result.detail = outOfStock ? "out of stock" : "ok";
    return result;
}

}  // namespace prixolo::service
