#pragma once

#include <cstddef>

// How long a lookup waits on the network and how much it takes in. The program always uses the
// defaults; tests shorten the waits so that a silent server costs them little time.
struct FetchLimits {
    int ConnectTimeoutMs = 30000;
    // The longest wait for more data, not for the whole response.
    int ReadTimeoutMs = 30000;
    // A body that runs past these sizes is refused as a failed fetch, so a server that never
    // stops sending cannot hold the lookup or fill the memory and the disk.
    std::size_t MaxRecordBytes = std::size_t{16} * 1024 * 1024;
    std::size_t MaxPictureBytes = std::size_t{32} * 1024 * 1024;
};
