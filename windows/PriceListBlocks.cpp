#include "windows/PriceListBlocks.h"

#include <algorithm>

#include <QAbstractTextDocumentLayout>
#include <QString>
#include <QTextBlock>
#include <QTextDocument>

namespace prixolo {

void GroupLinesIntoBlocks(QString& lines, int linesPerBlock) {
    int lineInBlock = 1;
    for (QChar& character : lines) {
        if (character != u'\n') continue;
        if (lineInBlock == linesPerBlock) {
            lineInBlock = 1;
        } else {
            character = QChar::LineSeparator;
            ++lineInBlock;
        }
    }
}

void CountLinesOfBlocks(const QTextBlock& first, int lineCount, int linesPerBlock) {
    if (!first.isValid()) return;
    int left = lineCount;
    for (QTextBlock block = first; block.isValid() && left > 0; block = block.next()) {
        const int lines = std::min(left, linesPerBlock);
        block.setLineCount(lines);
        left -= lines;
    }
    // The layout reports a new size only when paragraphs come or go; the view sets its scroll
    // bar from this signal.
    QAbstractTextDocumentLayout* layout = first.document()->documentLayout();
    emit layout->documentSizeChanged(layout->documentSize());
}

}  // namespace prixolo
