#include "service/schedule/RulesCollector.h"

#include "service/collect/CollectItem.h"

namespace prixolo::service {

RulesCollector::RulesCollector(std::string path)
    : path_(std::move(path)), rules_(std::make_shared<const ShopRules>(ShopRules::Load(path_))) {}

std::shared_ptr<const ShopRules> RulesCollector::Current() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return rules_;
}

CollectResult RulesCollector::Collect(const ItemRef& item, PageFetcher& fetcher) {
    // The rules stay alive for this look even if a reload replaces them meanwhile.
    const std::shared_ptr<const ShopRules> rules = Current();
    return CollectItem(*rules, item, fetcher);
}

std::chrono::milliseconds RulesCollector::MinGap(const std::string& host) const {
    return Current()->MinGapForHost(host);
}

std::string RulesCollector::Reload() {
    try {
        auto fresh = std::make_shared<const ShopRules>(ShopRules::Load(path_));
        const std::lock_guard<std::mutex> lock(mutex_);
        rules_ = std::move(fresh);
        return {};
    } catch (const RulesError& error) {
        return error.what();
    }
}

}  // namespace prixolo::service
