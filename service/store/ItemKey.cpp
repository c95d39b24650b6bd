#include "service/store/ShopColumn.h"
#include "service/store/Store.h"

namespace prixolo::service {

std::string ItemKey::Text() const {
    std::string text = ShopColumn(ref.shop) + ":";
    if (!ref.shopCode.empty()) text += ref.shopCode + "/";
    return text + ref.id;
}

}  // namespace prixolo::service
