/*
 * Gives a connection an SQL aggregate that gathers time and price rows and returns them as one
 * packed blob. SQLite calls Step for each row and Final once per group; the two share a heap
 * vector whose pointer sits in the aggregate's context. Registration must come before any
 * statement that names the function is prepared.
 */
#include "service/store/SqlitePackPoints.h"

#include <sqlite3.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "service/store/PackedPoints.h"

namespace prixolo::service {
namespace {

using Gathered = std::vector<PricePoint>;

// The aggregate's context holds a pointer to the points gathered so far; SQLite zeroes it.
Gathered** Slot(sqlite3_context* context, int bytes) {
    // With a size, the group's first call allocates the slot; with 0, the result is null if no
    // Step made one.
    return static_cast<Gathered**>(sqlite3_aggregate_context(context, bytes));
}

void Step(sqlite3_context* context, int, sqlite3_value** arguments) {
    Gathered** slot = Slot(context, sizeof(Gathered*));
    if (!slot) {
        sqlite3_result_error_nomem(context);
        return;
    }
    // Checked first because sqlite3_value_int64 would quietly turn text such as 'abc' into 0.
    if (sqlite3_value_type(arguments[0]) != SQLITE_INTEGER) {
        sqlite3_result_error(context, "prixolo_pack_points: t 不是整数", -1);
        return;
    }
    PricePoint point{SecondsSinceEpoch(sqlite3_value_int64(arguments[0])), std::nullopt};
    // A NULL price is kept as a point without a price.
    if (sqlite3_value_type(arguments[1]) == SQLITE_INTEGER) {
        point.priceFen = sqlite3_value_int64(arguments[1]);
    } else if (sqlite3_value_type(arguments[1]) != SQLITE_NULL) {
        sqlite3_result_error(context, "prixolo_pack_points: 价格不是整数", -1);
        return;
    }
    try {
        if (!*slot) *slot = new Gathered();
        (*slot)->push_back(point);
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(context);
    }
}

// Also called after an error, so the points are always freed here.
void Final(sqlite3_context* context) {
    Gathered** slot = Slot(context, 0);
    if (!slot || !*slot) {
        sqlite3_result_null(context);
        return;
    }
    // Owns the vector from here, so it is freed even when packing throws.
    const std::unique_ptr<Gathered> points(*slot);
    *slot = nullptr;
    try {
        // Stable, so rows with equal times keep their arrival order.
        std::stable_sort(points->begin(), points->end(),
                         [](const PricePoint& a, const PricePoint& b) { return a.at < b.at; });
        const std::string packed = PackPoints(*points);
        // SQLITE_TRANSIENT makes SQLite copy the bytes, as `packed` ends with this block.
        sqlite3_result_blob64(context, packed.data(), packed.size(), SQLITE_TRANSIENT);
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(context);
    } catch (const std::exception& error) {
        sqlite3_result_error(context, error.what(), -1);
    }
}

}  // namespace

void RegisterPackPoints(SqliteConnection& connection) {
    if (sqlite3_create_function_v2(connection.Handle(), "prixolo_pack_points", 2,
                                   SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr, &Step,
                                   &Final, nullptr) != SQLITE_OK) {
        connection.Fail("create_function");
    }
}

}  // namespace prixolo::service
