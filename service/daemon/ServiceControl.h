#pragma once

// `prixolo-service status` and `stop`: about the background service its pid file names.

#include <chrono>
#include <ostream>
#include <string>

namespace prixolo::service {

// Exit codes of `status` and `stop` (shown in --help and the README).
enum ControlExit : int {
    kControlDone = 0,          // status: running; stop: it has ended, cleanly or forced
    kControlFailed = 1,        // stop: the clean stop could not be asked for
    kControlStillRunning = 2,  // stop: still running after the wait and a forced end
    kControlNotRunning = 3,    // no background service runs (no pid file, or a stale one)
};

// Prints whether the service runs, its pid, address, database, the number of items it tracks and
// watches and how many alert notifications are pending, delivered and given up. `database` (may be
// empty) is read for the count instead of the one in the pid file, which is needed for PostgreSQL:
// the pid file never holds a password.
int ShowStatus(const std::string& pidFile, const std::string& database, std::ostream& out);

// Asks the service for a clean stop (SIGTERM; its stop event on Windows) and waits up to `bound`
// for it to end; past that ends it by force (SIGKILL; TerminateProcess), and waits for that too.
// Only the process the pid file names while the background claim is held counts as the service.
int StopService(const std::string& pidFile, std::chrono::milliseconds bound, std::ostream& out,
                std::ostream& err);

}  // namespace prixolo::service
