#pragma once

// The one way the service names the values of its enums (in the store, the API, the metrics and
// the configuration): a table of value and name per enum, read both ways.

#include <cstddef>
#include <optional>
#include <string_view>

namespace prixolo::service {

template <typename Enum>
struct NamedValue {
    Enum value;
    const char* name;
};

// The name of `value`; "" when the table lacks it.
template <typename Enum, std::size_t N>
constexpr const char* NameIn(const NamedValue<Enum> (&table)[N], Enum value) {
    for (const NamedValue<Enum>& entry : table) {
        if (entry.value == value) return entry.name;
    }
    return "";
}

// The value named exactly `name`; nothing for any other text.
template <typename Enum, std::size_t N>
constexpr std::optional<Enum> ValueIn(const NamedValue<Enum> (&table)[N], std::string_view name) {
    for (const NamedValue<Enum>& entry : table) {
        if (name == entry.name) return entry.value;
    }
    return std::nullopt;
}

}  // namespace prixolo::service
