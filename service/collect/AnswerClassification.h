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

// By content (decoded text): a captcha or login page, or a redirect that landed on one.
AnswerVerdict JudgeContent(const std::string& text, const FetchedPage& page,
                           const std::string& requestedUrl,
                           const std::vector<std::string>& blockedMarkers);

}  // namespace prixolo::service
