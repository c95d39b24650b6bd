#pragma once

#include <chrono>

namespace prixolo::service {

class PgConnection;

// The newest schema version this program writes.
int LatestPgSchemaVersion();

// Brings the database to the newest schema: every missing migration in one transaction, under
// an advisory lock so that instances starting together apply each migration exactly once.
// Waits at most `lockWait` for another instance's migration. Throws PgError when the database
// holds a newer schema than this program knows.
void MigratePgSchema(PgConnection& connection, std::chrono::milliseconds lockWait);

}  // namespace prixolo::service
