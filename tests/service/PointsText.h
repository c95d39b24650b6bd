#pragma once

// A price history as text ("10:100 11:- ..."), so that a test compares whole histories and a
// failure shows them.

#include <string>
#include <vector>

#include "service/store/ItemRecords.h"

namespace prixolo::service {

inline std::string PointsText(const std::vector<PricePoint>& points) {
    std::string text;
    for (const PricePoint& point : points) {
        if (!text.empty()) text += ' ';
        text += std::to_string(SecondsCount(point.at)) + ':' +
                (point.priceFen ? std::to_string(*point.priceFen) : std::string("-"));
    }
    return text;
}

}  // namespace prixolo::service
