#pragma once

class QWidget;

namespace prixolo {

class PriceChartView;

// Creates the trend chart inside parent, which owns it. The chart module is loaded on the first
// call and kept for the rest of the process; it is looked for beside the executable, then where
// it is installed. Throws std::runtime_error, with a message for the user, when it cannot be
// loaded.
PriceChartView& CreatePriceChartView(QWidget& parent);

}  // namespace prixolo
