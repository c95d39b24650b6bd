#pragma once

// The watch list as CSV for spreadsheets: UTF-8 with a byte-order mark, so spreadsheet programs
// read the Chinese right; one header line, then the rows in the view's order (filtered and
// sorted), CRLF line ends, every field quoted when it holds a comma, a quote or a line break.
// Amounts are plain numbers ("1799.00", no "元") each in a column of its own, the change and its
// percentage apart, and dates ISO ("2025-12-14") in columns of their own, so a spreadsheet can
// sort and sum them; an unknown amount or date is an empty field.

#include <QAbstractItemModel>
#include <QByteArray>
#include <QString>

namespace prixolo::watch {

class WatchListModel;

// The rows of `view` (the proxy over `model`, or `model` itself), read from `model`'s entries.
QByteArray WatchListCsv(const QAbstractItemModel& view, const WatchListModel& model);
// Writes the CSV to `path` through a temporary file, so a failed write leaves any old file whole.
// Returns an empty string or, on failure, what went wrong in Chinese.
QString SaveWatchListCsv(const QAbstractItemModel& view, const WatchListModel& model,
                         const QString& path);

}  // namespace prixolo::watch
