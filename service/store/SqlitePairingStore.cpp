// SqliteStore's side of pairing a browser helper: one-time codes and the helpers paired.

#include "service/store/SqliteStore.h"

namespace prixolo::service {

// Clears expired codes in the same write. A code ends at its expiry second: with expires_at 100
// and now 100 it is deleted here, and TakePairingCode refuses it too.
void SqliteStore::AddPairingCode(const std::string& code, EpochSeconds now,
                                 EpochSeconds expiresAt) {
    Write([&] {
        SqliteStatement expired(writer_, "DELETE FROM pairing_code WHERE expires_at <= ?");
        expired.Bind(1, now).Run();
        // Adding a code that is already there replaces its expiry instead of failing on the
        // primary key.
        SqliteStatement add(writer_,
                            "INSERT OR REPLACE INTO pairing_code(code, expires_at) VALUES (?, ?)");
        add.Bind(1, code).Bind(2, expiresAt).Run();
    });
}

bool SqliteStore::TakePairingCode(const std::string& code, EpochSeconds now) {
    return Write([&] {
        // Deleting and reading in one statement lets a code succeed only once; an expired one is
        // removed too, but yields false.
        SqliteStatement take(writer_,
                             "DELETE FROM pairing_code WHERE code = ? RETURNING expires_at");
        take.Bind(1, code);
        const bool found = take.Step();
        // Read before Reset, which ends the row; without a row, Moment is not called.
        const bool valid = found && take.Moment(0) > now;
        take.Reset();
        return valid;
    });
}

void SqliteStore::DropPairingCodes() {
    Write([&] { SqliteStatement(writer_, "DELETE FROM pairing_code").Run(); });
}

void SqliteStore::PairBrowser(const PairedBrowser& browser) {
    Write([&] {
        // The origin is the primary key, so pairing it again replaces the earlier token hash and
        // time.
        SqliteStatement pair(
            writer_,
            "INSERT OR REPLACE INTO paired_browser(origin, token_sha256, paired_at)"
            " VALUES (?, ?, ?)");
        pair.Bind(1, browser.origin).Bind(2, browser.tokenSha256).Bind(3, browser.pairedAt).Run();
    });
}

std::optional<PairedBrowser> SqliteStore::ReadPairedBrowser(const std::string& origin) {
    // Declared before the statement, so the statement is finalized before the lease ends.
    ReaderLease reader = Reader();
    SqliteStatement row(*reader,
                        "SELECT origin, token_sha256, paired_at FROM paired_browser"
                        " WHERE origin = ?");
    row.Bind(1, origin);
    if (!row.Step()) return std::nullopt;
    return PairedBrowser{row.Text(0), row.Text(1), row.Moment(2)};
}

}  // namespace prixolo::service
