#pragma once

#include <QByteArray>
#include <QString>

#include "lookup/HostSettings.h"
#include "tests/support/LocalServer.h"

namespace prixolo {

// A record of the price service's layout with the given number of price points, one an hour,
// whose picture lies at pictureUrl.
QString RecordWithPoints(int points, const QString& pictureUrl = QString());

// A JPEG picture of at least the given size: noise does not compress.
QByteArray NoisyJpeg(qsizetype atLeastBytes);

// A price service and picture server on this machine: "/ext/productLinkSearch" answers with a
// record of 1,000 points whose picture is "/pic.jpg", a JPEG of 200 KB.
class BenchService {
  public:
    BenchService();

    HostSettings Hosts() const;
    // The link the lookups query, and the two URLs one lookup fetches.
    static QString Link();
    QString RecordUrl() const;
    QString PictureUrl() const;

  private:
    LocalServer server_;
    std::string record_;
    std::string picture_;
};

}  // namespace prixolo
