#include "service/shops/AsciiCase.h"

namespace prixolo::service {
namespace {

std::string MapLetters(std::string_view text, char from, char to) {
    std::string mapped(text);
    for (char& c : mapped) {
        if (c >= from && c <= from + 25) c = static_cast<char>(c - from + to);
    }
    return mapped;
}

}  // namespace

std::string AsciiLower(std::string_view text) { return MapLetters(text, 'A', 'a'); }
std::string AsciiUpper(std::string_view text) { return MapLetters(text, 'a', 'A'); }

}  // namespace prixolo::service
