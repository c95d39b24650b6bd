#pragma once

#include <QString>

#include "lookup/Limits.h"

// The helper module: the text cutter and the web text fetch that the rest of the program uses.

namespace prixolo {

class HttpClient;

// The text between the first StartMark and the first EndMark after it (see MoKuaiPas.cpp for the
// exact positions, which are kept on purpose). Never fails.
QString TextBetween(const QString& Source, const QString& StartMark, const QString& EndMark);

// Fetches Url through Client, set up for the price service, and decodes the body as UTF-8
// (Mode 1) or code page 936 (Mode 2). Every failure becomes its message in Result. Returns true
// when an error was caught (Result then holds its message), false otherwise. The client keeps
// the time-outs of Limits and its record size as its body limit.
bool GetUrlText(HttpClient& Client, const QString& Url, int Mode, QString& Result,
                const FetchLimits& Limits = FetchLimits());

}  // namespace prixolo
