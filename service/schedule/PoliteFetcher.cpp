#include "service/schedule/PoliteFetcher.h"

#include "service/core/Url.h"

namespace prixolo::service {

template <typename Send>
FetchedPage PoliteFetcher::Politely(const std::string& url, Send send) {
    const std::string host = HostOf(url);
    if (const std::optional<EpochMillis> cooling = gates_.CoolingUntil(host)) {
        putOffUntil_ = cooling;
        FetchedPage page;
        page.error = "host " + host + " is cooling down";
        return page;
    }
    const std::unique_lock<std::mutex> inFlight = gates_.Enter(host);
    clock_.WaitUntil(gates_.ReserveSlot(host, collector_.MinGap(host)), stop_);
    if (stop_.Raised()) {
        FetchedPage page;
        page.error = "服务正在停止";
        return page;
    }
    return send();
}

FetchedPage PoliteFetcher::Fetch(const std::string& url,
                                 const std::vector<std::string>& allowedDomains) {
    return Politely(url, [&] { return network_.Fetch(url, allowedDomains); });
}

FetchedPage PoliteFetcher::Fetch(const std::string& url,
                                 const std::vector<std::string>& allowedDomains,
                                 const std::vector<std::string>& headers) {
    return Politely(url, [&] { return network_.Fetch(url, allowedDomains, headers); });
}

}  // namespace prixolo::service
