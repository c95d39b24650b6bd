#pragma once

// What the main window's status tool tip and the watch list say of the price service after a
// list was asked for: "价格服务正常,关注3件商品", "价格服务正常,不支持关注" or
// "价格服务无应答:<why>".

#include <QString>

#include "lookup/watch/WatchServiceClient.h"

namespace prixolo::watch {

QString ServiceStateText(ServiceOutcome outcome, int watched, const QString& problem);

}  // namespace prixolo::watch
