#pragma once

#include <exception>

#include <QString>

#include "lookup/Limits.h"

namespace prixolo {

// What the price list says of a query to the price service at url that failed with error: for a
// status outside 2xx the status line the server sent, for a failure below HTTP what failed, in
// Chinese ("无法连接价格服务 127.0.0.1:18931", "价格服务在30秒内没有应答"); anything else its
// own message.
QString FetchFailureText(const std::exception& error, const QString& url,
                         const FetchLimits& limits);

}  // namespace prixolo
