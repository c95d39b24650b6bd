#pragma once

// The admin commands that work on the store directly: track, untrack, import, export, list. Each
// writes what it did to `out`, problems to `err`, and returns the process exit code.

#include <iosfwd>
#include <string>
#include <vector>

#include "service/answer/ItemKeys.h"
#include "service/store/AdminView.h"
#include "service/store/PairingStore.h"

namespace prixolo::service {

struct AdminContext {
    AdminView& store;
    ShopHosts hosts;
    EpochSeconds now{};
    std::ostream& out;
    std::ostream& err;
};

// Flushes `out`; false, with a message on `err`, when any of it could not be written.
bool FinishOutput(std::ostream& out, std::ostream& err);

int TrackLinks(AdminContext& context, const std::vector<std::string>& links);
int UntrackLinks(AdminContext& context, const std::vector<std::string>& links);
// Rows of link, seconds since 1970 UTC, price in yuan (empty: out of stock). A first row that
// starts with "link" is a header. Bad rows are reported by line number; good rows are kept.
// Refused: times before 2000 or more than a day ahead, a price of 0, a second row for the same
// item and second, lines over 16 KiB. Numeric item ids lose their leading zeros.
int ImportCsv(AdminContext& context, std::istream& csv);
// All items, or the one named by `link`, in the import format.
int ExportCsv(AdminContext& context, const std::string& link);
// Items with their last check, last price and failures; first the shops whose rule looks broken:
// their six most recently checked items all parsed to nothing.
int ListItems(AdminContext& context, std::chrono::seconds pauseAfter, int emptiesForBrokenRule);
// Prints a new one-time code that pairs the browser helper with the service.
int PrintPairingCode(AdminContext& context, PairingStore& pairing);

}  // namespace prixolo::service
