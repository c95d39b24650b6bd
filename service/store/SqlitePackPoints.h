#pragma once

// The SQL aggregate prixolo_pack_points(t, price_fen): the rows' points packed as PackPoints
// does (in order of t, whatever order the rows come in), NULL over no rows. Migrations use it to
// turn rows of points into item.points.

#include "service/store/SqliteDb.h"

namespace prixolo::service {

// Throws StoreError when SQLite refuses the function.
void RegisterPackPoints(SqliteConnection& connection);

}  // namespace prixolo::service
