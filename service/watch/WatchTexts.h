#pragma once

// The text forms of amounts and moments that the watch list shows and sends.

#include <cstdint>
#include <string>

#include "service/core/Money.h"
#include "service/core/TimeText.h"
#include "service/watch/AlertRules.h"

namespace prixolo::service {

// "2025年12月15日 16:00 (UTC+08:00)": the moment in the local time zone, for a person to read.
std::string LocalTimeText(EpochSeconds at);

}  // namespace prixolo::service
