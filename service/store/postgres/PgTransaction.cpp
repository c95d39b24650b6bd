#include "service/store/postgres/PgTransaction.h"

#include "service/store/postgres/PgConnection.h"
#include "service/store/postgres/PgError.h"

namespace prixolo::service {

PgTransaction::PgTransaction(PgConnection& connection, const std::string& begin)
    : connection_(connection) {
    connection_.Exec(begin);
}

PgTransaction::~PgTransaction() {
    if (!open_ || !connection_.IsOpen()) {
        return;  // a lost connection has ended the transaction on the server already
    }
    try {
        connection_.Exec("ROLLBACK");
    } catch (const PgError&) {
        // Nothing more to undo: the server drops the transaction when the connection closes.
    }
}

void PgTransaction::Commit() {
    open_ = false;
    connection_.Exec("COMMIT");
}

}  // namespace prixolo::service
