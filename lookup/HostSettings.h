#pragma once

#include <QString>

#include "service/shops/HostSettings.h"

namespace prixolo {

using service::HostSetting;

// The hosts the program talks to, as QString: the program's twin of the service's plain
// settings (service/shops/HostSettings.h), read through the same HostOf. The program uses the
// compiled-in values; tests pass their own.
struct HostSettings {
    QString PriceServiceHost;
    QString TmallDomain;
    QString TaobaoDomain;
    QString TaobaoItemHost;
    QString JdItemHost;
    QString DangdangProductHost;
    QString AmazonCnHost;
    QString SuningDomain;
    QString SponsorHost;
    QString JdMobileItemHost;
};

// The values this build was configured with.
HostSettings CompiledHostSettings();

// The same settings in the other string type.
HostSettings FromPlainHostSettings(const service::HostSettings& plain);
service::HostSettings ToPlainHostSettings(const HostSettings& hosts);

}  // namespace prixolo
