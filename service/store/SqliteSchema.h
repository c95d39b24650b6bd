#pragma once

namespace prixolo::service {

class SqliteConnection;

// The newest schema version this program writes.
int LatestSqliteSchemaVersion();

// Brings the file to the newest schema: every missing migration, numbered by SQLite's
// user_version, in one transaction. Throws StoreError when the file holds a newer schema than
// this program knows.
void MigrateSqliteSchema(SqliteConnection& connection);

}  // namespace prixolo::service
