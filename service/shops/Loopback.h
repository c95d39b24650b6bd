#pragma once

// Which hosts are this machine's loopback: the one rule for the API's token, the mail and webhook
// channels' plain connections and the program's start of the built-in price service.

#include <string_view>

namespace prixolo::service {

// An address literal on loopback: IPv4 127.0.0.0/8 in dotted decimal, or IPv6 ::1 in any
// spelling, with or without brackets. Not a name (it may resolve elsewhere) and not an IPv6
// form of an IPv4 address.
bool IsLoopbackAddress(std::string_view host);

// A loopback address, or the name "localhost" or a name under ".localhost", which resolve to
// loopback without asking any server (in any ASCII case, with or without a final dot).
bool IsLoopbackName(std::string_view host);

}  // namespace prixolo::service
