#pragma once

#include <QString>

#include "lookup/Limits.h"

namespace prixolo {

class HttpClient;

// Fetches Url through Client, set up for the price service, and decodes the body as UTF-8
// (Mode 1) or code page 936 (Mode 2). Every failure becomes its message in Result
// (FetchFailureText: a status error its status line, others in Chinese). Returns true
// when an error was caught (Result then holds its message), false otherwise. The client keeps
// the time-outs of Limits and its record size as its body limit.
bool GetUrlText(HttpClient& Client, const QString& Url, int Mode, QString& Result,
                const FetchLimits& Limits = FetchLimits());

}  // namespace prixolo
