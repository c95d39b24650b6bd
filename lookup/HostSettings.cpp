#include "lookup/HostSettings.h"

namespace prixolo {

HostSettings CompiledHostSettings() {
    return FromPlainHostSettings(service::CompiledHostSettings());
}

HostSettings FromPlainHostSettings(const service::HostSettings& plain) {
    HostSettings hosts;
    for (const HostSetting which : service::kHostSettings) {
        service::HostOf(hosts, which) = QString::fromStdString(service::HostOf(plain, which));
    }
    return hosts;
}

service::HostSettings ToPlainHostSettings(const HostSettings& hosts) {
    service::HostSettings plain;
    for (const HostSetting which : service::kHostSettings) {
        service::HostOf(plain, which) = service::HostOf(hosts, which).toStdString();
    }
    return plain;
}

}  // namespace prixolo
