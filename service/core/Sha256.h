#pragma once

// SHA-256 (FIPS 180-4), small and self-contained: the service keeps digests of the secrets it
// hands out (a paired browser helper's token) and must not link a TLS library for that alone.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace prixolo::service {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest Sha256(std::string_view data);
// The digest as 64 lowercase hexadecimal digits.
std::string Sha256Hex(std::string_view data);

}  // namespace prixolo::service
