#pragma once

#include <string>

#include "service/metrics/Metrics.h"

namespace prixolo::service::testing {

// The value on the metric line named `name` (labels included), as rendered; empty when there is
// no such line.
inline std::string MetricValue(const Metrics& metrics, const std::string& name) {
    const std::string text = '\n' + metrics.Render(0, 0);
    const std::string start = '\n' + name + ' ';
    const std::size_t at = text.find(start);
    if (at == std::string::npos) return "";
    const std::size_t value = at + start.size();
    return text.substr(value, text.find('\n', value) - value);
}

}  // namespace prixolo::service::testing
