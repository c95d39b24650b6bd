#pragma once

#include <memory>

#include <QString>

#include "lookup/HttpClient.h"
#include "lookup/PriceHistory.h"
#include "lookup/QueryReply.h"

namespace prixolo {

// The working fields of the main window, shared by the lookup and the sponsor gate.
// An owning pointer that is empty means the object has been released.
struct MainWindowState {
    std::unique_ptr<HttpClient> http;  // the running lookup's client
    QString id;                        // item identifier taken from the link
    // The reply to the latest lookup's last query.
    QueryReply latestReply;
    bool sponsorLinkOpened = false;  // the user opened a link on the sponsor page
    // The price history of the latest record display, for the trend chart.
    ShownPriceHistory shownHistory;
};

}  // namespace prixolo
