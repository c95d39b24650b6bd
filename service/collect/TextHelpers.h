#pragma once

// Small text helpers shared by the readers.

#include <string>
#include <string_view>

#include "service/shops/AsciiCase.h"

namespace prixolo::service {

// Leading and trailing white space removed and every inner run of it made one space.
std::string CollapseSpaces(std::string_view text);
// At most maxBytes bytes, cut at a UTF-8 character boundary.
std::string CutUtf8(std::string text, std::size_t maxBytes);

}  // namespace prixolo::service
