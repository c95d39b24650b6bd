#pragma once

#include <array>

namespace prixolo {

// The main window's five shop indicators, one per shop the lookup knows, in the order its rules
// are tried. The numbers are the indicators' own: the layout names them RadioButton1 to
// RadioButton5 and the window's button group gives them these ids.
enum class ShopIndicator { TaobaoTmall = 1, Jd, Dangdang, AmazonCn, Suning };

inline constexpr std::array<ShopIndicator, 5> kShopIndicators = {
    ShopIndicator::TaobaoTmall, ShopIndicator::Jd, ShopIndicator::Dangdang, ShopIndicator::AmazonCn,
    ShopIndicator::Suning};

}  // namespace prixolo
