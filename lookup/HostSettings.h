#pragma once

#include <QString>

namespace prixolo {

// The hosts the program talks to. The program uses the compiled-in values; tests pass their own.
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

}  // namespace prixolo
