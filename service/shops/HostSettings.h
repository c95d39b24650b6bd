#pragma once

// The hosts the program and the service talk to or read links of, as plain UTF-8 text. A build
// compiles its values in; tests pass their own.

#include <array>
#include <string>

namespace prixolo::service {

// Which host setting: the shops table names hosts by these, and every settings value (this one
// and the program's QString twin) is read through HostOf.
enum class HostSetting {
    PriceServiceHost,
    TmallDomain,
    TaobaoDomain,
    TaobaoItemHost,
    JdItemHost,
    JdMobileItemHost,
    DangdangProductHost,
    AmazonCnHost,
    SuningDomain,
    SponsorHost,
};

inline constexpr std::array<HostSetting, 10> kHostSettings = {
    HostSetting::PriceServiceHost,    HostSetting::TmallDomain,  HostSetting::TaobaoDomain,
    HostSetting::TaobaoItemHost,      HostSetting::JdItemHost,   HostSetting::JdMobileItemHost,
    HostSetting::DangdangProductHost, HostSetting::AmazonCnHost, HostSetting::SuningDomain,
    HostSetting::SponsorHost};

struct HostSettings {
    std::string PriceServiceHost;
    std::string TmallDomain;
    std::string TaobaoDomain;
    std::string TaobaoItemHost;
    std::string JdItemHost;
    std::string JdMobileItemHost;
    std::string DangdangProductHost;
    std::string AmazonCnHost;
    std::string SuningDomain;
    std::string SponsorHost;
};

// One setting of any settings value whose fields carry these names.
template <class Settings>
auto& HostOf(Settings& settings, HostSetting which) {
    switch (which) {
        case HostSetting::PriceServiceHost:
            return settings.PriceServiceHost;
        case HostSetting::TmallDomain:
            return settings.TmallDomain;
        case HostSetting::TaobaoDomain:
            return settings.TaobaoDomain;
        case HostSetting::TaobaoItemHost:
            return settings.TaobaoItemHost;
        case HostSetting::JdItemHost:
            return settings.JdItemHost;
        case HostSetting::JdMobileItemHost:
            return settings.JdMobileItemHost;
        case HostSetting::DangdangProductHost:
            return settings.DangdangProductHost;
        case HostSetting::AmazonCnHost:
            return settings.AmazonCnHost;
        case HostSetting::SuningDomain:
            return settings.SuningDomain;
        case HostSetting::SponsorHost:
            break;
    }
    return settings.SponsorHost;
}

// The values this build was configured with.
HostSettings CompiledHostSettings();

}  // namespace prixolo::service
