#pragma once

// The lowest (or highest) price of a history and the date a shopper asks about: "when was it last
// this cheap". One rule for the service's verdict and watch list and for the program's chart, so
// the three never name different days for the same low.
//
// A history is a list of points oldest first, each a time and a price or none (out of stock).
// Consecutive points with the same state are one step; the extreme is dated by the start of the
// latest step at that price: the last time the price came to it, not the first, and not a later
// look that found it unchanged. A return from out of stock to the price is reaching it again.
//
// Header-only and free of any library, so the service (without Qt) and the program's lookup (which
// may not use the service's libraries) both include it.

#include <functional>
#include <iterator>
#include <optional>
#include <type_traits>
#include <utility>

namespace prixolo::pricing {

template <typename Time, typename Price>
struct DatedExtreme {
    Price price{};
    Time at{};
};

// `timeOf(point)` gives the time; `priceOf(point)` a std::optional of the price (empty: out of
// stock). `better(a, b)` says a is beyond b: std::less for the lowest, std::greater for the
// highest. No priced point: no value.
template <typename Points, typename TimeOf, typename PriceOf, typename Better>
auto ExtremeLastReached(const Points& points, TimeOf timeOf, PriceOf priceOf, Better better) {
    using Point = decltype(*std::begin(points));
    using Time = std::decay_t<std::invoke_result_t<TimeOf, Point>>;
    using MaybePrice = std::decay_t<std::invoke_result_t<PriceOf, Point>>;
    using Price = typename MaybePrice::value_type;
    std::optional<DatedExtreme<Time, Price>> extreme;
    std::optional<MaybePrice> previous;  // the state of the step before, none before the first
    for (const auto& point : points) {
        const MaybePrice price = priceOf(point);
        const bool newStep = !previous || *previous != price;
        previous = price;
        if (!price) continue;
        if (!extreme || better(*price, extreme->price)) {
            extreme = DatedExtreme<Time, Price>{*price, timeOf(point)};
        } else if (newStep && !better(extreme->price, *price)) {
            extreme->at = timeOf(point);  // reached again
        }
    }
    return extreme;
}

template <typename Points, typename TimeOf, typename PriceOf>
auto LowestLastReached(const Points& points, TimeOf timeOf, PriceOf priceOf) {
    return ExtremeLastReached(points, timeOf, priceOf, std::less<>());
}

template <typename Points, typename TimeOf, typename PriceOf>
auto HighestLastReached(const Points& points, TimeOf timeOf, PriceOf priceOf) {
    return ExtremeLastReached(points, timeOf, priceOf, std::greater<>());
}

}  // namespace prixolo::pricing
