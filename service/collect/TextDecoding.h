#pragma once

// Shop responses to UTF-8 text: UTF-8 checked here, the GB charsets through glibc's iconv. GBK
// pages still exist (Dangdang, older JD and Taobao pages).

#include <string>
#include <string_view>

namespace prixolo::service {

// True for the charset names the decoder knows: utf-8, gbk, gb2312, gb18030 (any case).
bool IsKnownCharset(const std::string& charset);

// Decodes bytes of the given charset into valid UTF-8; GB2312, GBK and GB18030 all decode as
// GB18030. Bytes that do not decode and NUL become U+FFFD, so a page in another charset than
// announced ends as garbled text, never as an error.
std::string DecodeToUtf8(std::string_view bytes, const std::string& charset);

}  // namespace prixolo::service
