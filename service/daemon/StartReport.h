#pragma once

// What the background process tells the caller of `serve --detach` through the start pipe, one
// line: "listening PID HOST:PORT" or "failed REASON"; and how the caller says it. Shared by the
// POSIX and the Windows detaching.

#include <string>

#include "service/daemon/Detach.h"

namespace prixolo::service {

std::string ListeningLine(long pid, const std::string& listen);
std::string FailedLine(const std::string& reason);

// Prints how the start went (or that the report did not come within the bound); 0 when it
// listens, else 1.
int ShowStartReport(const std::string& line, const DetachSettings& settings);

}  // namespace prixolo::service
