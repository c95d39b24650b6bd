#include "PriceLookup.h"

#include <utility>

PriceLookup::PriceLookup(MainWindowState& state, Display& display, HostSettings hosts,
                         QString pictureDir, FetchLimits limits)
    : state_(state),
      display_(display),
      hosts_(std::move(hosts)),
      pictureDir_(std::move(pictureDir)),
      limits_(limits) {}
