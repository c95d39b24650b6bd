#pragma once

// Reads the /api/v1/ bodies into the plain values of WatchTypes.h. A body that is not JSON or
// lacks a required field (an entry's key, an alert's id) has no value; an unknown or null
// optional field is left empty, so a newer service with more fields still reads.

#include <cstdint>
#include <optional>

#include <QByteArray>
#include <QString>
#include <QVector>

#include "lookup/watch/WatchTypes.h"

namespace prixolo::watch {

std::optional<QVector<WatchEntry>> ReadWatchList(const QByteArray& body);
std::optional<WatchEntry> ReadWatch(const QByteArray& body);
std::optional<QVector<AlertEntry>> ReadAlertList(const QByteArray& body);
std::optional<ItemDetail> ReadItem(const QByteArray& body);
// {"claimed":[1,3]}: the alert ids a claim to show them marked.
std::optional<QVector<std::int64_t>> ReadClaimedIds(const QByteArray& body);
// {"code":"12345678","expires_at":"..."}: eight digits and a time, or nothing.
std::optional<PairingCode> ReadPairingCode(const QByteArray& body);
// The message of a refusal, {"error": "..."} or {"message": "..."}; empty when there is none.
QString ReadRefusalMessage(const QByteArray& body);
// Whether the body is a JSON object at all: a 404 without one is a host with no watch API.
bool IsJsonObject(const QByteArray& body);

// The PUT /api/v1/watches body.
QByteArray WatchRequestBody(const QString& link, const WatchSettings& settings);
// The POST /api/v1/alerts/shown body: {"ids":[1,2,3]}.
QByteArray ShownClaimBody(const QVector<std::int64_t>& ids);

}  // namespace prixolo::watch
