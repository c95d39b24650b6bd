#pragma once

// `prixolo-service serve`: the HTTP front, the collector and the store in one process, until
// SIGINT or SIGTERM. SIGHUP reads the rules file again.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "service/notify/NotifyConfig.h"

namespace prixolo::service {

struct ServeOptions {
    std::string listen = "127.0.0.1:18080";
    std::string database;                                   // empty: the default file
    std::string rules;                                      // empty: the installed rules file
    std::chrono::seconds interval = std::chrono::hours(6);  // between two looks at an item
    std::chrono::seconds lease = std::chrono::minutes(10);  // an item's, while collected
    int collectors = 4;  // collector threads; 0: this instance only answers lookups
    // How long a lookup of a new item waits for its first look.
    std::chrono::milliseconds firstWait = std::chrono::seconds(3);
    int enrolmentsPerMinute = 60;
    long long mostItems = 100000;
    int mostConnections = 4096;  // client connections open at once
    std::string apiTokenFile;    // required when listening off loopback
    // Where alerts go: the operator's [notify] channels and --notify values, read before the
    // service detaches (their secret files too).
    std::vector<ChannelSettings> channels;
    // For tests only: the delivery retries' clock runs this many times faster than real time.
    double deliveryClockSpeed = 1;
    // Called once the service listens, with host:port and the database as logs may show it.
    std::function<void(const std::string& listen, const std::string& shownDatabase)> onListening;
};

// The rules file used when none is given: the installed one, or the source tree's when the
// program runs from its build folder.
std::string DefaultRulesPath();

// Every path option (the rules, a SQLite database, the token file) made absolute against the
// current working folder, so the options still name the same files once `serve --detach` has
// left it.
ServeOptions WithAbsolutePaths(ServeOptions options);

// Returns the process exit code; messages go to stderr. A SQLite database is locked for the
// process's life: a second process on the same file refuses to start, naming the holder.
int Serve(const ServeOptions& options);

}  // namespace prixolo::service
