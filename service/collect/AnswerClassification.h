#pragma once

// What one HTTP answer means for the collection: usable, or which kind of failure.

#include <string>
#include <vector>

#include "service/collect/Collection.h"

namespace prixolo::service {

struct AnswerVerdict {
    CollectOutcome outcome = CollectOutcome::Ok;  // Ok: the answer can be read
    std::string detail;
    std::string host;
};

// By status: no answer, 5xx and unfollowed redirects are network errors, 404 and 410 mean gone,
// 401, 403 and 429 mean blocked.
AnswerVerdict JudgeStatus(const FetchedPage& page, const std::string& requestedUrl);

// By content: decoded text with one of blockedMarkers (a captcha or login page), or a final URL
// with one of blockedUrls (a redirect to a login page). Markers are plain text.
AnswerVerdict JudgeContent(const std::string& text, const FetchedPage& page,
                           const std::string& requestedUrl,
                           const std::vector<std::string>& blockedMarkers,
                           const std::vector<std::string>& blockedUrls);

}  // namespace prixolo::service
