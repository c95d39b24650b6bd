/*
 * Fills a complete set of hosts in the constructor, then lets chained setters replace the price
 * service or the sponsor. Each setter returns the builder itself, and a later call for the same
 * host wins.
 */
#include "tests/support/HostSettingsBuilder.h"

#include "tests/support/TestSockets.h"

namespace prixolo {

HostSettingsBuilder::HostSettingsBuilder() {
    // One closed port serves both contacted hosts, so they start out with the same address.
    const QString closed = QString::fromStdString(LoopbackHost(ClosedPort()));
    hosts_.PriceServiceHost = closed;
    hosts_.TmallDomain = QStringLiteral("tmall.com");
    hosts_.TaobaoDomain = QStringLiteral("taobao.com");
    hosts_.TaobaoItemHost = QStringLiteral("item.taobao.com");
    hosts_.JdItemHost = QStringLiteral("item.jd.com");
    hosts_.JdMobileItemHost = QStringLiteral("item.m.jd.com");
    hosts_.DangdangProductHost = QStringLiteral("product.dangdang.com");
    hosts_.AmazonCnHost = QStringLiteral("www.amazon.cn");
    hosts_.SuningDomain = QStringLiteral("suning.com");
    hosts_.SponsorHost = closed;
}

HostSettingsBuilder& HostSettingsBuilder::PriceService(const std::string& host) {
    hosts_.PriceServiceHost = QString::fromStdString(host);
    return *this;
}

// Converts and forwards, so the QString overload is the one place that stores the sponsor.
HostSettingsBuilder& HostSettingsBuilder::Sponsor(const std::string& host) {
    return Sponsor(QString::fromStdString(host));
}

HostSettingsBuilder& HostSettingsBuilder::Sponsor(const QString& host) {
    hosts_.SponsorHost = host;
    return *this;
}

}  // namespace prixolo
