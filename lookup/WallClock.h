#pragma once

#include <functional>

#include <QDateTime>

namespace prixolo {

// The local wall-clock time, as the lookup reads it for its query stamps. The program reads the
// system's clock; tests give a fixed one, so that they know each stamp to the second.
using WallClock = std::function<QDateTime()>;

inline QDateTime SystemWallClock() { return QDateTime::currentDateTime(); }

}  // namespace prixolo
