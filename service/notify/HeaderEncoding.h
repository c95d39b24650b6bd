#pragma once

// Text in places that only carry ASCII: mail headers and HTTP header values.

#include <string>
#include <string_view>

namespace prixolo::service {

std::string Base64(std::string_view bytes);

// The text itself when it is printable ASCII, else RFC 2047 encoded
// words "=?UTF-8?B?...?=" of at most 45 bytes each, split between characters (mail readers and
// ntfy both decode them). Line breaks never survive.
std::string EncodedHeaderWord(std::string_view utf8);

// A whole mail header field, "Name: value", without its final CR LF: the value as it is when it is
// printable ASCII and the field fits on one line of 76 characters, else as RFC 2047 encoded words
// folded so that no line is longer than 76 characters (one word to a line, each continuation line
// starting with a space; readers join adjacent words without the space).
std::string FoldedHeaderField(std::string_view name,  // a short field name: "Subject"
                              std::string_view utf8);

}  // namespace prixolo::service
