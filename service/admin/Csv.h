#pragma once

// The small CSV dialect of `import` and `export`: comma separated, fields with a comma, quote or
// line break in double quotes, quotes doubled.

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <vector>

namespace prixolo::service {

enum class CsvLine { Read, TooLong, End };
// Reads up to the next line break into `line`. A line longer than `longest` bytes is skipped to
// its end and reported as TooLong, so no line costs more memory than that.
CsvLine ReadCsvLine(std::istream& in, std::string& line, std::size_t longest);

// The fields of one line, or nothing when its quotes do not close.
std::optional<std::vector<std::string>> SplitCsvLine(const std::string& line);
std::string CsvField(const std::string& text);

}  // namespace prixolo::service
