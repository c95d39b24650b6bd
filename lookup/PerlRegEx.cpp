#include "lookup/PerlRegEx.h"

#include <pcre.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace prixolo {
namespace {

struct PcreFree {
    void operator()(pcre* code) const { pcre_free(code); }
};
using PcrePtr = std::unique_ptr<pcre, PcreFree>;

int CompileOptions(unsigned options) {
    // Subjects are UTF-8 and any of CR, LF, CR LF (and the Unicode breaks) counts as a newline.
    int result = PCRE_UTF8 | PCRE_NEWLINE_ANY;
    if (options & PerlRegEx::preCaseLess) result |= PCRE_CASELESS;
    if (options & PerlRegEx::preMultiLine) result |= PCRE_MULTILINE;
    if (options & PerlRegEx::preSingleLine) result |= PCRE_DOTALL;
    if (options & PerlRegEx::preExtended) result |= PCRE_EXTENDED;
    if (options & PerlRegEx::preUnGreedy) result |= PCRE_UNGREEDY;
    return result;
}

}  // namespace

struct PerlRegEx::Impl {
    QByteArray pattern;
    QByteArray subject;
    PcrePtr code;
    int compiledOptions = 0;
    int captureCount = 0;

    // Offsets of the last successful match as pcre_exec leaves them; empty when there is none.
    std::vector<int> ovector;
    int matchedGroups = 0;  // pcre_exec's count: whole match plus the highest group set
    // Where the next match is written, swapped with ovector on success: no allocation per match.
    std::vector<int> scratch;

    void Compile(unsigned options) {
        const int wanted = CompileOptions(options);
        if (code && compiledOptions == wanted) return;
        code.reset();
        // pcre_compile reads a C string; a NUL would silently cut the pattern short.
        if (pattern.contains('\0')) throw std::runtime_error("regular expression contains NUL");
        const char* error = nullptr;
        int errorOffset = 0;
        PcrePtr compiled(pcre_compile(pattern.constData(), wanted, &error, &errorOffset, nullptr));
        if (!compiled) {
            throw std::runtime_error(std::string(error ? error : "cannot compile") + " at offset " +
                                     std::to_string(errorOffset) + " of regular expression");
        }
        int groups = 0;
        if (pcre_fullinfo(compiled.get(), nullptr, PCRE_INFO_CAPTURECOUNT, &groups) != 0)
            groups = 0;
        code = std::move(compiled);
        compiledOptions = wanted;
        captureCount = groups;
    }

    void Forget() {
        ovector.clear();
        matchedGroups = 0;
    }

    bool Exec(int startOffset, int execOptions) {
        if (subject.size() > std::numeric_limits<int>::max()) return false;  // beyond pcre_exec
        scratch.resize(static_cast<std::size_t>(captureCount + 1) * 3);
        const int rc =
            pcre_exec(code.get(), nullptr, subject.constData(), subject.size(), startOffset,
                      execOptions, scratch.data(), static_cast<int>(scratch.size()));
        // No match, or an error such as a subject that is not valid UTF-8: either ends matching.
        if (rc < 0) {
            Forget();
            return false;
        }
        ovector.swap(scratch);
        matchedGroups = rc == 0 ? captureCount + 1 : rc;
        return true;
    }
};

PerlRegEx::PerlRegEx() : impl_(std::make_unique<Impl>()) {}
PerlRegEx::~PerlRegEx() = default;

void PerlRegEx::SetRegEx(const QString& pattern) {
    impl_->pattern = pattern.toUtf8();
    impl_->code.reset();
    impl_->Forget();
}

void PerlRegEx::SetSubject(const QByteArray& utf8Subject) {
    impl_->subject = utf8Subject;
    impl_->Forget();
}

bool PerlRegEx::Match() {
    impl_->Compile(Options);
    return impl_->Exec(0, (State & preNotEmpty) ? PCRE_NOTEMPTY : 0);
}

bool PerlRegEx::MatchAgain() {
    if (impl_->ovector.empty()) return false;
    impl_->Compile(Options);
    // The previous match already validated the whole subject as UTF-8, and its end is a
    // character boundary; checking again on every call would make a long subject quadratic.
    return impl_->Exec(impl_->ovector[1], PCRE_NOTEMPTY | PCRE_NO_UTF8_CHECK);
}

int PerlRegEx::GroupCount() const {
    return impl_->matchedGroups > 0 ? impl_->matchedGroups - 1 : 0;
}

QString PerlRegEx::Groups(int index) const {
    if (index < 0 || index >= impl_->matchedGroups) return QString();
    const int start = impl_->ovector[static_cast<std::size_t>(index) * 2];
    const int end = impl_->ovector[static_cast<std::size_t>(index) * 2 + 1];
    if (start < 0 || end < start) return QString();  // group not set in this match
    return QString::fromUtf8(impl_->subject.constData() + start, end - start);
}

int PerlRegEx::MatchedOffset() const { return impl_->ovector.empty() ? -1 : impl_->ovector[0]; }

int PerlRegEx::MatchedLength() const {
    return impl_->ovector.empty() ? 0 : impl_->ovector[1] - impl_->ovector[0];
}

}  // namespace prixolo
