// The display operations of the main window, over its controls.

#include <algorithm>
#include <stdexcept>
#include <utility>

#include <QButtonGroup>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include "ui_MainWindow.h"
#include "windows/MainWindow.h"
#include "windows/MessageBoxes.h"
#include "windows/PriceListBlocks.h"
#include "windows/TitlePanel.h"

namespace prixolo {
namespace {

// The image format read for a picture file, chosen by its extension alone.
QByteArray PictureFormat(const QString& path) {
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == u"jpg" || extension == u"jpeg") return "jpeg";
    if (extension == u"png") return "png";
    if (extension == u"bmp") return "bmp";
    if (extension == u"gif") return "gif";
    return {};
}

std::runtime_error PictureLoadError(const QString& text) {
    return std::runtime_error(text.toStdString());
}

// A long price list goes into the list this many lines per turn of the event loop, so the window
// answers meanwhile; a multiple of the lines a paragraph keeps, so the paragraphs come out the
// same.
constexpr int kPriceLinesPerPiece = 64 * kPriceLinesPerBlock;

}  // namespace

QString MainWindow::LinkText() const { return ui_->LabeledEdit1->text(); }

void MainWindow::SetLinkText(const QString& text) { ui_->LabeledEdit1->setText(text); }

void MainWindow::CheckIndicator(ShopIndicator indicator) { Indicator(indicator)->setChecked(true); }

bool MainWindow::IsIndicatorChecked(ShopIndicator indicator) const {
    return Indicator(indicator)->isChecked();
}

void MainWindow::UncheckAllIndicators() {
    // An exclusive group refuses to uncheck its checked button.
    QButtonGroup& indicators = *ui_->IndicatorGroup;
    indicators.setExclusive(false);
    for (QAbstractButton* button : indicators.buttons()) button->setChecked(false);
    indicators.setExclusive(true);
}

void MainWindow::SetTitle(const QString& text) {
    title_ = text;
    titlePanel_->SetTitle(text);
    titleSetByLatestDisplay_ = true;
    ShowTitlePanel();
}

void MainWindow::SetPriceCaption(const QString& text) { ui_->GroupBox2->setTitle(text); }

void MainWindow::ClearPriceList() {
    // A record display starts here; whether it sets a title decides what may be watched.
    titleSetByLatestDisplay_ = false;
    pendingPriceText_.clear();
    pendingPriceLineCount_ = 0;
    ui_->Memo1->clear();
    priceListEmpty_ = true;
}

void MainWindow::AddPriceLine(const QString& line) {
    // Lines are gathered and placed in one edit: placing them one at a time costs a layout pass
    // each, and a long price history then takes seconds. The window cannot repaint while a
    // lookup runs anyway; should a caller not flush, the next turn of the event loop does.
    // The lines wait as one text rather than as a list of strings and their joined copy, which
    // took a long history's peak memory some 14 MB higher.
    if (pendingPriceLineCount_ == 0) {
        QTimer::singleShot(0, this, [this] { FlushPriceList(); });
    } else {
        pendingPriceText_ += u'\n';
    }
    pendingPriceText_ += line;
    ++pendingPriceLineCount_;
}

void MainWindow::AddPriceLines(const QString& lines, int lineCount) {
    if (lineCount <= 0) return;
    // A running lookup places them once it has been shown; anyone else as AddPriceLine does.
    if (pendingPriceLineCount_ == 0) {
        if (!lookupRunning_) QTimer::singleShot(0, this, [this] { FlushPriceList(); });
        pendingPriceText_ = lines;
    } else {
        pendingPriceText_ += u'\n';
        pendingPriceText_ += lines;
    }
    pendingPriceLineCount_ += lineCount;
}

void MainWindow::FlushPriceList() {
    if (pendingPriceLineCount_ == 0) return;
    const bool grouped = pendingPriceLineCount_ > kPriceLinesOnePerBlock;
    if (grouped) GroupLinesIntoBlocks(pendingPriceText_, kPriceLinesPerBlock);
    PlaceLines(pendingPriceText_, pendingPriceLineCount_, grouped);
    pendingPriceText_ = QString();  // gives the memory back, not just the length
    pendingPriceLineCount_ = 0;
}

void MainWindow::FlushPriceListInPieces(std::function<void()> then) {
    if (pendingPriceLineCount_ <= kPriceLinesPerPiece) {
        FlushPriceList();
        then();
        return;
    }
    // Grouped as a whole, so every piece but the last ends at a paragraph's end.
    piecesGrouped_ = pendingPriceLineCount_ > kPriceLinesOnePerBlock;
    if (piecesGrouped_) GroupLinesIntoBlocks(pendingPriceText_, kPriceLinesPerBlock);
    piecesText_ = std::exchange(pendingPriceText_, QString());
    piecesLinesLeft_ = std::exchange(pendingPriceLineCount_, 0);
    piecesOffset_ = 0;
    afterPieces_ = std::move(then);
    PlaceNextPiece();
}

void MainWindow::PlaceNextPiece() {
    // A piece ends at a line feed: past the piece's last line, which is a paragraph's end.
    const int lines = std::min(piecesLinesLeft_, kPriceLinesPerPiece);
    const int paragraphs =
        piecesGrouped_ ? (lines + kPriceLinesPerBlock - 1) / kPriceLinesPerBlock : lines;
    qsizetype end = piecesOffset_;
    for (int paragraph = 0; paragraph < paragraphs && end >= 0; ++paragraph) {
        end = piecesText_.indexOf(u'\n', paragraph == 0 ? end : end + 1);
    }
    if (end < 0 || lines == piecesLinesLeft_) end = piecesText_.size();
    PlaceLines(piecesText_.mid(piecesOffset_, end - piecesOffset_), lines, piecesGrouped_);
    piecesOffset_ = end + 1;
    piecesLinesLeft_ -= lines;
    if (piecesLinesLeft_ > 0) {
        QTimer::singleShot(0, this, [this] { PlaceNextPiece(); });
        return;
    }
    piecesText_ = QString();
    std::exchange(afterPieces_, nullptr)();
}

void MainWindow::PlaceLines(const QString& lines, int lineCount, bool grouped) {
    // Placed by hand: appendPlainText drops an empty first line, and the next line then takes
    // its place. The list stays scrolled to its end while lines come in, as appending does.
    QPlainTextEdit& memo = *ui_->Memo1;
    QScrollBar* bar = memo.verticalScrollBar();
    const bool atEnd = bar->value() >= bar->maximum();
    QTextCursor cursor(memo.document());
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    if (!priceListEmpty_) cursor.insertBlock();
    const int firstBlock = cursor.blockNumber();
    cursor.insertText(lines);
    cursor.endEditBlock();
    if (grouped) {
        CountLinesOfBlocks(memo.document()->findBlockByNumber(firstBlock), lineCount,
                           kPriceLinesPerBlock);
    }
    priceListEmpty_ = false;
    if (atEnd) bar->setValue(bar->maximum());
}

void MainWindow::LoadPicture(const QString& path) {
    const QByteArray format = PictureFormat(path);
    if (format.isEmpty())
        throw PictureLoadError(
            QStringLiteral("未知的图片文件扩展名 (.%1)").arg(QFileInfo(path).suffix()));
    QImageReader reader(path, format);
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    if (image.isNull())
        throw PictureLoadError(
            QStringLiteral("无法读取图片 %1: %2").arg(path, reader.errorString()));
    ui_->Image1->setPixmap(QPixmap::fromImage(image));
}

void MainWindow::ShowMessage(const QString& text) { ShowMessageBox(this, text); }

}  // namespace prixolo
