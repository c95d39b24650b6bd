#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "service/core/Time.h"

namespace prixolo::service {

// One statement parameter, sent as text ($1, $2, ... in the statement); empty for SQL NULL.
// Values are never spliced into statement text.
class PgParam {
  public:
    PgParam(std::nullopt_t) {}
    PgParam(std::string_view text) : value_(std::string(text)) {}
    PgParam(const std::string& text) : value_(text) {}
    PgParam(const char* text) : value_(std::string(text)) {}
    PgParam(bool flag) : value_(flag ? "true" : "false") {}
    template <typename Integer, typename = std::enable_if_t<std::is_integral_v<Integer> &&
                                                            !std::is_same_v<Integer, bool>>>
    PgParam(Integer number) : value_(std::to_string(number)) {}
    // A moment is sent as its whole seconds since 1970, a span as its whole seconds.
    PgParam(EpochSeconds time) : PgParam(SecondsCount(time)) {}
    PgParam(std::chrono::seconds span) : PgParam(span.count()) {}
    template <typename T>
    PgParam(const std::optional<T>& value) {
        if (value) {
            value_ = PgParam(*value).value_;
        }
    }

    const std::optional<std::string>& Value() const { return value_; }

  private:
    std::optional<std::string> value_;
};

}  // namespace prixolo::service
