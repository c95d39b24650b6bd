#pragma once

// A long price list keeps several lines to a paragraph of its document, parted by line
// separators: a paragraph costs the document some 200 bytes besides its text, which for a
// history of 10^5 lines was two thirds of the list's memory. Shown, copied, read by
// QPlainTextEdit::toPlainText() or by a screen reader line by line, the lines are the same.

class QString;
class QTextBlock;

namespace prixolo {

// Lists of up to this many lines keep one line to a paragraph.
inline constexpr int kPriceLinesOnePerBlock = 1000;
// Longer ones this many to a paragraph: enough to make paragraphs cheap, few enough that laying
// out the paragraphs in view stays quick.
inline constexpr int kPriceLinesPerBlock = 64;

// `lines` holds lines joined by line feeds; all but every `linesPerBlock`-th line feed become
// line separators (U+2028).
void GroupLinesIntoBlocks(QString& lines, int linesPerBlock);

// The paragraphs from `first` to the document's end hold `lineCount` lines, `linesPerBlock` to
// each but the last. Tells the document's layout, which counts a paragraph not yet laid out as
// one line, so that the scroll bar spans every line before the paragraphs come into view.
void CountLinesOfBlocks(const QTextBlock& first, int lineCount, int linesPerBlock);

}  // namespace prixolo
