#pragma once

#include <chrono>
#include <cstddef>

// Every time-out and size limit of the window-free code, in one place.

namespace prixolo {

// How long a lookup waits on the network and how much it takes in. The program always uses the
// defaults; tests shorten the waits so that a silent server costs them little time.
struct FetchLimits {
    std::chrono::milliseconds ConnectTimeout{30000};
    // The longest wait for more data, not for the whole response.
    std::chrono::milliseconds ReadTimeout{30000};
    // A body that runs past these sizes is refused as a failed fetch, so a server that never
    // stops sending cannot hold the lookup or fill the memory and the disk.
    std::size_t MaxRecordBytes = std::size_t{16} * 1024 * 1024;
    std::size_t MaxPictureBytes = std::size_t{32} * 1024 * 1024;
};

// Longest waits of the sponsor switch read. The read runs before any window is on screen, so a
// sponsor site that never answers must not hold the program for long.
inline constexpr std::chrono::milliseconds kSponsorSwitchConnectTimeout{10000};
inline constexpr std::chrono::milliseconds kSponsorSwitchReadTimeout{10000};
// A site that answers, but a little at a time or without end, must not hold it either: the whole
// read has this long, and the switch file (one short line) may be no larger than this.
inline constexpr std::chrono::milliseconds kSponsorSwitchDeadline{10000};
inline constexpr std::size_t kSponsorSwitchMaxBytes = 64 * 1024;

// Redirect responses the HTTP client follows in a row; the next one ends the request without an
// error, with its own response code.
inline constexpr long kMaxRedirectsFollowed = 14;

// Pictures come from arbitrary web servers. One that claims enormous dimensions (a decompression
// bomb) is refused before memory for its pixels is asked for.
// (long long is Qt's qint64.)
inline constexpr long long kMaxPicturePixels = 100'000'000;
inline constexpr long long kMaxPictureBytes = 256LL * 1024 * 1024;

}  // namespace prixolo
