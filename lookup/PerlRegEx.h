#pragma once

#include <memory>

#include <QByteArray>
#include <QString>

namespace prixolo {

// A regular-expression object over PCRE 8.x. The subject is held as UTF-8 bytes; offsets are
// byte offsets into it.
class PerlRegEx {
  public:
    enum Option : unsigned {
        preCaseLess = 1u << 0,
        preMultiLine = 1u << 1,
        preSingleLine = 1u << 2,  // the dot also matches line breaks
        preExtended = 1u << 3,
        preUnGreedy = 1u << 4,
    };

    PerlRegEx();
    ~PerlRegEx();
    PerlRegEx(const PerlRegEx&) = delete;
    PerlRegEx& operator=(const PerlRegEx&) = delete;

    // Options applied at every match.
    enum StateFlag : unsigned {
        preNotEmpty = 1u << 0,  // an empty match is never reported
    };

    unsigned Options = 0;
    unsigned State = 0;

    // Setting the pattern drops any compiled form; it is compiled at the next match.
    void SetRegEx(const QString& pattern);
    void SetSubject(const QByteArray& utf8Subject);
    void SetSubject(const QString& subject) { SetSubject(subject.toUtf8()); }

    // First match from the start of the subject. Throws std::runtime_error when the pattern does
    // not compile. Returns false when there is no match or PCRE reports an error while matching.
    bool Match();
    // Next match, from where the previous one ended, never reporting an empty match. Returns
    // false when the previous call found no match.
    bool MatchAgain();

    int GroupCount() const;           // capture groups of the last match
    QString Groups(int index) const;  // group 0 is the whole match; decoded from UTF-8
    int MatchedOffset() const;        // byte offset of the last match, -1 when none
    int MatchedLength() const;        // byte length of the last match, 0 when none

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace prixolo
