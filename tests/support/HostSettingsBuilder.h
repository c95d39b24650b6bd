#pragma once

#include <string>

#include <QString>

#include "lookup/HostSettings.h"

namespace prixolo {

// Host settings for a test. The shops keep their usual names, which a lookup only looks for in
// links and never contacts; the price service and the sponsor site start on a closed port of
// this machine, so that nothing a test does not serve itself ever leaves it:
//   HostSettingsBuilder().PriceService(server.Host()).Build()
class HostSettingsBuilder {
  public:
    HostSettingsBuilder();

    HostSettingsBuilder& PriceService(const std::string& host);
    HostSettingsBuilder& Sponsor(const std::string& host);
    HostSettingsBuilder& Sponsor(const QString& host);

    HostSettings Build() const { return hosts_; }

  private:
    HostSettings hosts_;
};

}  // namespace prixolo
