#include "service/watch/WatchTexts.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace prixolo::service {}  // namespace prixolo::service

namespace prixolo::service {

std::string LocalTimeText(EpochSeconds at) {
    const std::time_t time = std::chrono::system_clock::to_time_t(at);
    std::tm parts{};
    localtime_r(&time, &parts);
#ifdef _WIN32
    // Windows' tm has no offset: the local wall time read as UTC, less the moment.
    std::tm wall = parts;
    const long offsetMinutes = static_cast<long>(_mkgmtime(&wall) - time) / 60;
#else
    const long offsetMinutes = parts.tm_gmtoff / 60;
#endif
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%04d年%02d月%02d日 %02d:%02d (UTC%c%02ld:%02ld)",
                  parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                  parts.tm_min, offsetMinutes < 0 ? '-' : '+', std::labs(offsetMinutes) / 60,
                  std::labs(offsetMinutes) % 60);
    return buffer;
}

}  // namespace prixolo::service
