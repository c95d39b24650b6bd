#pragma once

// The shop rules file behind the scheduler: read at start, read again on request (SIGHUP). A bad
// file is refused and the rules in use stay.

#include <memory>
#include <mutex>
#include <string>

#include "service/collect/ShopRules.h"
#include "service/schedule/ItemCollector.h"

namespace prixolo::service {

class RulesCollector : public ItemCollector {
  public:
    // Throws RulesError when the file is bad.
    explicit RulesCollector(std::string path);

    CollectResult Collect(const ItemRef& item, PageFetcher& fetcher) override;
    std::chrono::milliseconds MinGap(const std::string& host) const override;

    // Reads the file again. Returns an empty string on success, else the reason it was refused.
    std::string Reload();

    // The rules in use; a reload does not change what a caller holds.
    std::shared_ptr<const ShopRules> Current() const;

  private:
    const std::string path_;
    mutable std::mutex mutex_;
    std::shared_ptr<const ShopRules> rules_;
};

}  // namespace prixolo::service
