// The yardstick for the start-up benchmark: a bare Qt program that shows one window the size of
// the main window and quits as soon as it is on screen. With "--label" the window shows one line
// of Chinese text, so that it pays what any window with text pays once: the font configuration,
// the fonts and their glyphs.
#include <cstring>

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// Closes the window once it is exposed, which ends the program.
class QuitWhenShown : public QObject {
  public:
    explicit QuitWhenShown(QWidget& window) : window_(window) {
        QCoreApplication::instance()->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        if (event->type() == QEvent::Expose && target == window_.windowHandle() &&
            window_.windowHandle()->isExposed())
            QTimer::singleShot(0, &window_, &QWidget::close);
        return false;
    }

  private:
    QWidget& window_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.resize(653, 310);
    if (argc > 1 && std::strcmp(argv[1], "--label") == 0)
        new QLabel(QStringLiteral("商品价格走势"), &window);  // owned by the window
    const QuitWhenShown quit(window);
    window.show();
    return application.exec();
}
