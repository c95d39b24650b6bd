#pragma once

// The one writing of a moment as UTC text, in the forms the service uses.

#include <ctime>
#include <string>

#include "service/core/Time.h"

namespace prixolo::service {

// The moment's calendar parts in UTC.
std::tm UtcParts(EpochSeconds at);

// "2026-12-15T16:03:55Z" (ISO 8601): the API, the log.
std::string UtcTimeText(EpochSeconds at);
// "2026-12-15 16:03:55Z": the admin commands' tables.
std::string UtcReadableText(EpochSeconds at);
// "Tue, 15 Dec 2026 16:03:55 +0000": a mail's Date header, with the English names mail wants
// whatever the locale.
std::string UtcMailDate(EpochSeconds at);

}  // namespace prixolo::service
