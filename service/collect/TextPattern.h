#pragma once

// A regular expression of the rules file (PCRE, UTF-8), bounded so a hostile page cannot make a
// match run away.

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace prixolo::service {

class TextPattern {
  public:
    // Throws std::invalid_argument with PCRE's message when the pattern does not compile.
    explicit TextPattern(const std::string& pattern);
    // Copies share the compiled pattern: compiled once when the rules are read, used by every
    // collection.
    ~TextPattern();
    TextPattern(const TextPattern&);
    TextPattern& operator=(const TextPattern&);
    TextPattern(TextPattern&&) noexcept;
    TextPattern& operator=(TextPattern&&) noexcept;

    // The first match's first capture group, or the whole match when the pattern has no group.
    // Nothing when there is no match or matching gave up.
    std::optional<std::string> Find(const std::string& utf8Text) const;
    bool Matches(const std::string& utf8Text) const { return Find(utf8Text).has_value(); }
    // The text with the first whole match cut out; the text as it is when nothing matches.
    std::string Remove(const std::string& utf8Text) const;
    // The expression as written in the rules file.
    const std::string& Source() const;

  private:
    // Start and end of the first match's group (or of the whole match).
    std::optional<std::pair<std::size_t, std::size_t>> Span(const std::string& utf8Text,
                                                            bool wholeMatch) const;

    struct Compiled;
    std::shared_ptr<const Compiled> compiled_;
};

}  // namespace prixolo::service
