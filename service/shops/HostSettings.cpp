#include "service/shops/HostSettings.h"

#include "service/shops/HostSettingsConfig.h"

namespace prixolo::service {

HostSettings CompiledHostSettings() {
    HostSettings hosts;
    hosts.PriceServiceHost = PRIXOLO_PRICE_SERVICE_HOST;
    hosts.TmallDomain = PRIXOLO_TMALL_DOMAIN;
    hosts.TaobaoDomain = PRIXOLO_TAOBAO_DOMAIN;
    hosts.TaobaoItemHost = PRIXOLO_TAOBAO_ITEM_HOST;
    hosts.JdItemHost = PRIXOLO_JD_ITEM_HOST;
    hosts.JdMobileItemHost = PRIXOLO_JD_MOBILE_ITEM_HOST;
    hosts.DangdangProductHost = PRIXOLO_DANGDANG_PRODUCT_HOST;
    hosts.AmazonCnHost = PRIXOLO_AMAZON_CN_HOST;
    hosts.SuningDomain = PRIXOLO_SUNING_DOMAIN;
    hosts.SponsorHost = PRIXOLO_SPONSOR_HOST;
    return hosts;
}

}  // namespace prixolo::service
