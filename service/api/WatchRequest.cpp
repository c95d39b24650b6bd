#include "service/api/WatchRequest.h"

#include <nlohmann/json.hpp>

#include "service/core/Money.h"

namespace prixolo::service {
namespace {

ApiRefusal Refusal(std::string message) { return {400, std::move(message)}; }

// A price in yuan's strict form (service/core/Money.h), above zero.
std::variant<std::int64_t, ApiRefusal> TargetFen(const std::string& text) {
    const YuanReading read = ReadYuanText(text);
    if (read.status == YuanTextStatus::NotAnAmount) {
        return Refusal("target_price must be a price in yuan like \"1799.00\", not \"" +
                       text.substr(0, 32) + "\"");
    }
    if (read.status == YuanTextStatus::AboveHighestPrice) {
        return Refusal("target_price is above the highest real price");
    }
    if (read.fen <= 0) return Refusal("target_price must be above 0.00");
    return read.fen;
}

}  // namespace

std::variant<WatchRequest, ApiRefusal> ParseWatchRequest(std::string_view body) {
    if (body.size() > kLargestApiBody) return ApiRefusal{413, "the body is larger than 64 KiB"};
    const nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
    if (json.is_discarded()) return Refusal("the body is not JSON");
    if (!json.is_object()) return Refusal("the body must be a JSON object");

    WatchRequest request;
    bool haveLink = false;
    for (const auto& [name, value] : json.items()) {
        if (name == "link") {
            if (!value.is_string() || value.get_ref<const std::string&>().empty()) {
                return Refusal("link must be a product link as text");
            }
            request.link = value.get<std::string>();
            if (request.link.size() > kLongestLink) return Refusal("link is too long");
            haveLink = true;
        } else if (name == "target_price") {
            if (value.is_null()) continue;
            if (!value.is_string()) {
                return Refusal("target_price must be text like \"1799.00\" or null");
            }
            auto fen = TargetFen(value.get<std::string>());
            if (auto* refusal = std::get_if<ApiRefusal>(&fen)) return *refusal;
            request.settings.targetFen = std::get<std::int64_t>(fen);
        } else if (name == "drop_percent") {
            if (value.is_null()) continue;
            if (!value.is_number_integer() || value.get<std::int64_t>() < 1 ||
                value.get<std::int64_t>() > 99) {
                return Refusal("drop_percent must be a whole number from 1 to 99, or null");
            }
            request.settings.dropPercent = value.get<int>();
        } else if (name == "notify_restock") {
            if (!value.is_boolean()) return Refusal("notify_restock must be true or false");
            request.settings.notifyRestock = value.get<bool>();
        } else {
            return Refusal("unknown field \"" + name.substr(0, 64) + "\"");
        }
    }
    if (!haveLink) return Refusal("link is missing");
    return request;
}

}  // namespace prixolo::service
