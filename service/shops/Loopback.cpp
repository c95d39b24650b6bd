#include "service/shops/Loopback.h"

#ifdef _WIN32
#include <winsock2.h>
// After winsock2.h:
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#endif

#include <string>

#include "service/shops/AsciiCase.h"

namespace prixolo::service {
namespace {

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

bool IsLoopbackAddress(std::string_view host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    const std::string text(host);
    in_addr v4{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return inet_pton(AF_INET6, text.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

bool IsLoopbackName(std::string_view host) {
    if (IsLoopbackAddress(host)) return true;
    std::string name = AsciiLower(host);
    if (!name.empty() && name.back() == '.') name.pop_back();
    return name == "localhost" || (name.size() > 10 && EndsWith(name, ".localhost"));
}

}  // namespace prixolo::service
