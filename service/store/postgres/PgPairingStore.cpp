// PgStore's side of pairing a browser helper: one-time codes and the helpers paired.

#include "service/store/postgres/PgStore.h"
#include "service/store/postgres/PgTransaction.h"

namespace prixolo::service {

// Each new code also clears out the expired ones, so unused codes do not pile up. Adding a code
// that is still present only replaces its expiry.
void PgStore::AddPairingCode(const std::string& code, EpochSeconds now, EpochSeconds expiresAt) {
    WithConnection([&](PgConnection& connection) {
        PgTransaction transaction(connection);
        connection.Exec("DELETE FROM pairing_code WHERE expires_at <= $1", {now});
        connection.Exec(
            "INSERT INTO pairing_code(code, expires_at) VALUES ($1, $2)"
            " ON CONFLICT (code) DO UPDATE SET expires_at = excluded.expires_at",
            {code, expiresAt});
        transaction.Commit();
    });
}

// DELETE with RETURNING looks the code up and uses it up in one statement, so of two callers with
// the same code only one gets the row. An expired code is deleted as well but yields false: with
// expires_at 1000, `now` 999 succeeds and 1000 does not.
bool PgStore::TakePairingCode(const std::string& code, EpochSeconds now) {
    return WithConnection([&](PgConnection& connection) {
        const PgResult taken = connection.Exec(
            "DELETE FROM pairing_code WHERE code = $1 RETURNING expires_at", {code});
        return taken.Rows() == 1 && taken.Moment(0, 0) > now;
    });
}

void PgStore::DropPairingCodes() {
    WithConnection([](PgConnection& connection) { connection.Exec("DELETE FROM pairing_code"); });
}

// There is one row per origin, so pairing again replaces the stored token hash and the earlier
// token no longer matches it.
void PgStore::PairBrowser(const PairedBrowser& browser) {
    WithConnection([&](PgConnection& connection) {
        connection.Exec(
            "INSERT INTO paired_browser(origin, token_sha256, paired_at) VALUES ($1, $2, $3)"
            " ON CONFLICT (origin) DO UPDATE SET token_sha256 = excluded.token_sha256,"
            " paired_at = excluded.paired_at",
            {browser.origin, browser.tokenSha256, browser.pairedAt});
    });
}

std::optional<PairedBrowser> PgStore::ReadPairedBrowser(const std::string& origin) {
    // PgResult owns its rows, so they can be read after the lambda has finished with the
    // connection.
    const PgResult rows = WithConnection([&](PgConnection& connection) {
        return connection.Exec(
            "SELECT origin, token_sha256, paired_at FROM paired_browser WHERE origin = $1",
            {origin});
    });
    if (rows.Rows() == 0) return std::nullopt;
    return PairedBrowser{rows.Text(0, 0), rows.Text(0, 1), rows.Moment(0, 2)};
}

}  // namespace prixolo::service
