#pragma once

// Case changes that touch only the ASCII letters, as links and charset names are compared.

#include <string>
#include <string_view>

namespace prixolo::service {

std::string AsciiLower(std::string_view text);
std::string AsciiUpper(std::string_view text);

}  // namespace prixolo::service
