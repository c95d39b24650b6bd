#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "service/core/Time.h"

struct pg_result;

namespace prixolo::service {

// The rows of one statement. Values arrive as text; the accessors convert and throw PgError
// when a value is not what the caller expects.
class PgResult {
  public:
    explicit PgResult(pg_result* result);

    int Rows() const;
    int Columns() const;
    // Rows changed by an INSERT, UPDATE or DELETE.
    std::int64_t AffectedRows() const;

    bool IsNull(int row, int column) const;
    std::string Text(int row, int column) const;
    std::int64_t Int64(int row, int column) const;
    std::optional<std::int64_t> OptionalInt64(int row, int column) const;
    // A moment kept as whole seconds since 1970.
    EpochSeconds Moment(int row, int column) const;
    std::optional<EpochSeconds> OptionalMoment(int row, int column) const;
    // A one-dimensional bigint[] ("{1,NULL,3}"), its NULL elements as nothing.
    std::vector<std::optional<std::int64_t>> Int64Array(int row, int column) const;
    bool Bool(int row, int column) const;

  private:
    void CheckCell(int row, int column) const;

    struct Clear {
        void operator()(pg_result* result) const;
    };
    std::unique_ptr<pg_result, Clear> result_;
};

}  // namespace prixolo::service
