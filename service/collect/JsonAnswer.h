#pragma once

// JSON and JSONP answers of the shops' price APIs, read by a dotted path.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace prixolo::service {

// Parses a JSON text or a JSONP call ("pcData({...});"). Nothing when it is neither.
std::optional<nlohmann::json> ParseJsonOrJsonp(const std::string& text);

// The value at a dotted path: "0.p" is the first element's "p"; "data.price.saleInfo.0.netPrice".
// Strings as they are, numbers in their JSON spelling, true/false; nothing for null, objects,
// arrays or a path that leads nowhere.
std::optional<std::string> JsonTextAt(const nlohmann::json& value, const std::string& path);

// True for a path of non-empty segments separated by dots.
bool IsValidJsonPath(const std::string& path);

}  // namespace prixolo::service
