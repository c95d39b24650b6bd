#pragma once

#include <QString>

#include "lookup/Limits.h"

namespace prixolo {

class HttpClient;

// How a body's bytes are read as text; the charset the server declares is never trusted.
enum class TextEncoding {
    Utf8 = 1,
    Gbk = 2,  // code page 936, simplified Chinese
};

// What FetchUrlText did with its result text.
enum class TextFetch {
    // No failure: the result holds the body, or is left as it was when there was no body to take
    // (an empty URL, a body of 0 or 1 byte, a success other than 200).
    Done,
    // A failure was caught: the result holds its message (FetchFailureText: a status error its
    // status line, others in Chinese).
    Failed,
};

// Fetches url through client, set up for the price service (the client keeps the time-outs of
// limits and its record size as its body limit), and decodes the body with encoding into result.
TextFetch FetchUrlText(HttpClient& client, const QString& url, TextEncoding encoding,
                       QString& result, const FetchLimits& limits = FetchLimits());

}  // namespace prixolo
