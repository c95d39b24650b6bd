#pragma once

// The service's reading of a pasted link, in UTF-8: what the lookup would query for it.

#include <string>
#include <string_view>

#include "service/shops/AsciiCase.h"
#include "service/shops/HostSettings.h"
#include "service/shops/Shops.h"
#include "service/shops/UserLinkReading.h"

namespace prixolo::service {

using UserLinkMatch = BasicUserLinkMatch<std::string>;

// `link` lower-cased in its ASCII letters, as the lookup lower-cases what it reads.
UserLinkMatch MatchUserLink(const ShopEntry& row, const std::string& link,
                            const HostSettings& hosts);

// The lookup's cut between two markers (lookup/TextCutting.cpp) on UTF-8: positions and lengths
// counted in UTF-16 code units as the lookup counts them, whole characters taken.
std::string CutBetween(const std::string& source, const std::string& startMark,
                       const std::string& endMark);

}  // namespace prixolo::service
