// The display operations of the main window, over its controls.

#include <stdexcept>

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
    if (noteTimer_) noteTimer_->stop();  // a new title ends a note shown over the old one
    ui_->StatusBar1Panel1->setText(text);
    titleDisplay_ = state_.ShownHistory.display;
}

void MainWindow::SetPriceCaption(const QString& text) { ui_->GroupBox2->setTitle(text); }

void MainWindow::ClearPriceList() {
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

void MainWindow::FlushPriceList() {
    if (pendingPriceLineCount_ == 0) return;
    // Placed by hand: appendPlainText drops an empty first line, and the next line then takes
    // its place. The list stays scrolled to its end while lines come in, as appending does.
    QPlainTextEdit& memo = *ui_->Memo1;
    QScrollBar* bar = memo.verticalScrollBar();
    const bool atEnd = bar->value() >= bar->maximum();
    const bool grouped = pendingPriceLineCount_ > kPriceLinesOnePerBlock;
    if (grouped) GroupLinesIntoBlocks(pendingPriceText_, kPriceLinesPerBlock);
    QTextCursor cursor(memo.document());
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    if (!priceListEmpty_) cursor.insertBlock();
    const int firstBlock = cursor.blockNumber();
    cursor.insertText(pendingPriceText_);
    cursor.endEditBlock();
    pendingPriceText_ = QString();  // gives the memory back, not just the length
    if (grouped) {
        CountLinesOfBlocks(memo.document()->findBlockByNumber(firstBlock), pendingPriceLineCount_,
                           kPriceLinesPerBlock);
    }
    pendingPriceLineCount_ = 0;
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
