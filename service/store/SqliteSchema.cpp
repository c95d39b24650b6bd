#include "service/store/SqliteSchema.h"

#include <iterator>
#include <string>

#include "service/core/StoreError.h"
#include "service/store/SqliteDb.h"
#include "service/store/SqlitePackPoints.h"

namespace prixolo::service {
namespace {

// Each entry moves the schema one version up; entries are never edited once shipped.
const char* const kMigrations[] = {
    R"sql(
CREATE TABLE item(
  id INTEGER PRIMARY KEY,
  shop TEXT NOT NULL,
  shop_code TEXT NOT NULL DEFAULT '',
  shop_item_id TEXT NOT NULL,
  title TEXT NOT NULL DEFAULT '',
  image_url TEXT NOT NULL DEFAULT '',
  cur_price_fen INTEGER,
  cur_state INTEGER,
  last_requested_at INTEGER NOT NULL,
  last_checked_at INTEGER,
  last_success_at INTEGER,
  next_check_at INTEGER NOT NULL,
  fail_count INTEGER NOT NULL DEFAULT 0,
  last_error TEXT NOT NULL DEFAULT '',
  gone INTEGER NOT NULL DEFAULT 0,
  lease_owner TEXT NOT NULL DEFAULT '',
  lease_until INTEGER NOT NULL DEFAULT 0,
  UNIQUE(shop, shop_code, shop_item_id));
CREATE INDEX item_due ON item(next_check_at);
CREATE TABLE price_point(
  item_id INTEGER NOT NULL REFERENCES item(id),
  t INTEGER NOT NULL,
  price_fen INTEGER,
  PRIMARY KEY(item_id, t)) WITHOUT ROWID;
CREATE TABLE host_slot(
  host TEXT PRIMARY KEY,
  next_slot_ms INTEGER NOT NULL) WITHOUT ROWID;
)sql",
    // How the last look ended, as a name ("ok", "empty", ...), instead of the start of
    // last_error; filled in from that text for the looks before.
    R"sql(
ALTER TABLE item ADD COLUMN last_outcome TEXT NOT NULL DEFAULT '';
UPDATE item SET last_outcome = 'ok' WHERE last_checked_at IS NOT NULL AND last_error = '';
UPDATE item SET last_outcome = substr(last_error, 1, instr(last_error, ':') - 1)
  WHERE instr(last_error, ':') > 0;
)sql",
    // Points go with their item, as in PostgreSQL. SQLite cannot add the clause to a table, so
    // the table is made again.
    R"sql(
CREATE TABLE price_point_new(
  item_id INTEGER NOT NULL REFERENCES item(id) ON DELETE CASCADE,
  t INTEGER NOT NULL,
  price_fen INTEGER,
  PRIMARY KEY(item_id, t)) WITHOUT ROWID;
INSERT INTO price_point_new(item_id, t, price_fen) SELECT item_id, t, price_fen FROM price_point;
DROP TABLE price_point;
ALTER TABLE price_point_new RENAME TO price_point;
)sql",
    // The watch list: one watch per item with the alert rules' state, the alerts raised (key,
    // title and link as they were then, so they outlive their item), the channels that deliver
    // and each alert's delivery on each of them.
    R"sql(
CREATE TABLE watch(
  item_id INTEGER PRIMARY KEY REFERENCES item(id) ON DELETE CASCADE,
  target_fen INTEGER,
  drop_percent INTEGER,
  notify_restock INTEGER NOT NULL DEFAULT 0,
  watched_at INTEGER NOT NULL,
  price_when_watched_fen INTEGER,
  below_target_armed INTEGER NOT NULL,
  drop_reference_fen INTEGER,
  in_stock INTEGER,
  last_price_fen INTEGER,
  lowest_ever_fen INTEGER,
  first_seen_at INTEGER);
CREATE TABLE alert(
  id INTEGER PRIMARY KEY,
  at INTEGER NOT NULL,
  item_id INTEGER REFERENCES item(id) ON DELETE SET NULL,
  item_key TEXT NOT NULL,
  title TEXT NOT NULL,
  link TEXT NOT NULL,
  kind TEXT NOT NULL,
  old_price_fen INTEGER,
  new_price_fen INTEGER);
CREATE INDEX alert_item ON alert(item_id);
CREATE TABLE notify_channel(
  name TEXT PRIMARY KEY) WITHOUT ROWID;
CREATE TABLE delivery(
  alert_id INTEGER NOT NULL REFERENCES alert(id) ON DELETE CASCADE,
  channel TEXT NOT NULL,
  attempts INTEGER NOT NULL DEFAULT 0,
  first_attempt_at INTEGER,
  last_attempt_at INTEGER,
  next_attempt_at INTEGER NOT NULL,
  delivered_at INTEGER,
  given_up INTEGER NOT NULL DEFAULT 0,
  last_error TEXT NOT NULL DEFAULT '',
  lease_owner TEXT NOT NULL DEFAULT '',
  lease_until INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY(alert_id, channel)) WITHOUT ROWID;
CREATE INDEX delivery_due ON delivery(next_attempt_at)
  WHERE delivered_at IS NULL AND given_up = 0;
)sql",
    // Whether an alert was shown on the user's desktop, when (milliseconds) and by whom, so that
    // the desktop channel and the program do not both show it.
    R"sql(
ALTER TABLE alert ADD COLUMN shown_at INTEGER;
ALTER TABLE alert ADD COLUMN shown_by TEXT;
)sql",
    // A count of the commits that change what a lookup answers (an item's title, picture, price
    // or points, or the item itself going), whichever process makes them, so that lookups keep
    // records in memory while it stands still. Marking an item asked for, leases, check times
    // and a look that found the same price change no record and leave it.
    R"sql(
CREATE TABLE record_change(
  id INTEGER PRIMARY KEY CHECK (id = 0),
  count INTEGER NOT NULL);
INSERT INTO record_change(id, count) VALUES (0, 0);
CREATE TRIGGER item_record_changed AFTER UPDATE ON item
  WHEN (OLD.shop, OLD.shop_code, OLD.shop_item_id, OLD.title, OLD.image_url, OLD.cur_price_fen)
       IS NOT (NEW.shop, NEW.shop_code, NEW.shop_item_id, NEW.title, NEW.image_url, NEW.cur_price_fen)
  BEGIN UPDATE record_change SET count = count + 1; END;
CREATE TRIGGER item_gone AFTER DELETE ON item
  BEGIN UPDATE record_change SET count = count + 1; END;
CREATE TRIGGER price_point_added AFTER INSERT ON price_point
  BEGIN UPDATE record_change SET count = count + 1; END;
CREATE TRIGGER price_point_changed AFTER UPDATE ON price_point
  BEGIN UPDATE record_change SET count = count + 1; END;
CREATE TRIGGER price_point_removed AFTER DELETE ON price_point
  BEGIN UPDATE record_change SET count = count + 1; END;
)sql",
    // An item's points packed in one column of its row (PackedPoints.h), so that a record is one
    // row read; the change count follows the column. Dropping the table drops its triggers.
    R"sql(
ALTER TABLE item ADD COLUMN points BLOB;
UPDATE item SET points =
  (SELECT prixolo_pack_points(t, price_fen) FROM price_point WHERE item_id = item.id);
DROP TABLE price_point;
CREATE TRIGGER item_points_changed AFTER UPDATE OF points ON item
  WHEN OLD.points IS NOT NEW.points
  BEGIN UPDATE record_change SET count = count + 1; END;
)sql",
    // Channels registered by the instances delivering on them, for as long as each runs, so that
    // an alert is queued only for the channels set up at its time; a hold on showing an alert
    // (shown_by without shown_at) reads as not shown. The old list only ever grew.
    R"sql(
DROP TABLE notify_channel;
CREATE TABLE channel_registration(
  channel TEXT NOT NULL,
  instance TEXT NOT NULL,
  alive_until INTEGER NOT NULL,
  lapsed_at INTEGER,
  PRIMARY KEY(channel, instance)) WITHOUT ROWID;
CREATE INDEX alert_held ON alert(id) WHERE shown_by IS NOT NULL AND shown_at IS NULL;
)sql",
    // The browser helper: when the shopper's browser last showed an item, the one-time pairing
    // codes and the helpers paired.
    R"sql(
ALTER TABLE item ADD COLUMN seen_in_browser_at INTEGER;
CREATE TABLE pairing_code(
  code TEXT PRIMARY KEY,
  expires_at INTEGER NOT NULL) WITHOUT ROWID;
CREATE TABLE paired_browser(
  origin TEXT PRIMARY KEY,
  token_sha256 TEXT NOT NULL,
  paired_at INTEGER NOT NULL) WITHOUT ROWID;
)sql",
};

}  // namespace

int LatestSqliteSchemaVersion() { return static_cast<int>(std::size(kMigrations)); }

void MigrateSqliteSchema(SqliteConnection& connection) {
    RegisterPackPoints(connection);  // for the migration to packed points
    SqliteTransaction transaction(connection);
    int current = 0;
    {
        // Finished before the migrations run: a table cannot be dropped under an open statement.
        SqliteStatement version(connection, "PRAGMA user_version");
        if (version.Step()) current = static_cast<int>(version.Int(0));
    }
    const int latest = static_cast<int>(std::size(kMigrations));
    if (current > latest) {
        throw StoreError("数据库的版本 " + std::to_string(current) + " 比本程序认识的 " +
                         std::to_string(latest) + " 更新");
    }
    for (int next = current; next < latest; ++next) connection.Execute(kMigrations[next]);
    connection.Execute("PRAGMA user_version=" + std::to_string(latest));
    transaction.Commit();
}

}  // namespace prixolo::service
