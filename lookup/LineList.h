#pragma once

#include <QString>
#include <QStringList>

namespace prixolo {

// An ordered list of text lines.
//
// Setting the text empties the list, then splits at CR LF, lone CR and lone LF (LF CR is two
// breaks); a break at the very end adds no empty line; the text is read up to its first U+0000.
// Reading the text joins the lines with CR LF after each, the last one included.
class LineList {
  public:
    QString Text() const;
    void SetText(const QString& text);

    int Count() const { return static_cast<int>(lines_.size()); }
    const QString& operator[](int index) const { return lines_[index]; }
    void Add(const QString& line) { lines_.append(line); }

    // Replaces the list by the items of a comma-separated text: before each item CR and LF are
    // skipped; an item ends at a comma, CR, LF or the end; inside a run opened by ' or " neither
    // commas nor line breaks end it, and the run ends at the same quote or at the end of the
    // text; quotes stay in the item; empty items are dropped; spaces are kept.
    void SetCommaText(const QString& text);

  private:
    QStringList lines_;
};

}  // namespace prixolo
