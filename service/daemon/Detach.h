#pragma once

// `prixolo-service serve --detach`: the service in a background process of its own session,
// stdin from /dev/null, stdout and stderr into a size-bounded log, a pid file while it serves.
// The calling process returns only once the service listens or has failed.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace prixolo::service {

struct DetachSettings {
    std::string pidFile;  // DefaultPidFilePath() in the program
    std::string logFile;  // service.log in the data directory in the program
    std::uintmax_t logBytes = 4 * 1024 * 1024;
    int logFiles = 3;
    std::chrono::seconds startBound{60};
};

// Told once the service listens, with host:port and the database as logs may show it.
using ListeningReport =
    std::function<void(const std::string& listen, const std::string& shownDatabase)>;
// The service itself: runs until it stops, calls the report once it listens, returns the exit
// status.
using ServiceRun = std::function<int(ListeningReport onListening)>;

// In the calling process: 0 once the background service listens (its pid and address printed),
// 1 with the service's own error message when it did not start or an instance already runs.
// The background process runs `runService`.
int ServeDetached(const ServiceRun& runService, const DetachSettings& settings);

}  // namespace prixolo::service
