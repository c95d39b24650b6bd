#pragma once

// What a person reads about an alert: the item's title, one line saying what happened with the
// old and the new price ("1799.00元"), and the item page to open.

#include <string>

#include "service/watch/AlertNotice.h"

namespace prixolo::service {

struct AlertMessage {
    std::string title;
    std::string body;
    std::string link;
};

AlertMessage ComposeAlertMessage(const AlertNotice& alert);

// Everything a reader of a mail needs, a line each (CR LF): the title, the shop, what happened,
// the old and the new price, the time (local) and the item page.
std::string AlertReportText(const AlertNotice& alert);

}  // namespace prixolo::service
