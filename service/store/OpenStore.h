#pragma once

// Picks and opens the store a `--database` value names.

#include <memory>
#include <string>

#include "service/shops/HostSettings.h"
#include "service/store/Store.h"

namespace prixolo::service {

// "sqlite:PATH" or "postgresql://USER:PASSWORD@HOST:PORT/DATABASE" (any libpq URI). Throws
// StoreError with a message for the user on anything else or when the store cannot be opened.
// `hosts`: what the links of alerts name (the store composes them when an alert is raised).
std::unique_ptr<Store> OpenStore(const std::string& database, const HostSettings& hosts);

// The database as logs may show it: a password in a PostgreSQL URI replaced by "***".
std::string ShownDatabase(const std::string& database);

// "sqlite:" + $XDG_DATA_HOME/prixolo/prices.sqlite (~/.local/share when unset). Creates the
// folder when the store is opened.
std::string DefaultDatabase();

// $XDG_DATA_HOME/prixolo (~/.local/share/prixolo when unset): the default database, the
// background service's log and, without $XDG_RUNTIME_DIR, its pid file.
std::string DataDirectory();

// The file of a "sqlite:PATH" database; empty for any other kind.
std::string SqliteFileOf(const std::string& database);

}  // namespace prixolo::service
