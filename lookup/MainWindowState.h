#pragma once

#include <memory>

#include <QString>

#include "lookup/HttpClient.h"
#include "lookup/LineList.h"
#include "lookup/PerlRegEx.h"
#include "lookup/PriceHistory.h"

namespace prixolo {

// The working fields of the main window, shared by the lookup and the sponsor gate.
// An owning pointer that is empty means the object has been released.
struct MainWindowState {
    std::unique_ptr<HttpClient> Http;    // the lookup's client
    QString Str;                         // record text of the latest query
    QString str1;                        // one price point with its brackets removed
    QString id;                          // item identifier taken from the link
    std::unique_ptr<PerlRegEx> PerlReg;  // price-point pattern of one display
    std::unique_ptr<LineList> Strlist;   // values of one price point
    bool Open = false;                   // the user opened a sponsor link

    // True when the latest query's fetch failed and Str holds its error message, not a record.
    bool StrIsFetchError = false;
    // The price history of the latest record display, for the trend chart.
    ShownPriceHistory ShownHistory;
};

}  // namespace prixolo
