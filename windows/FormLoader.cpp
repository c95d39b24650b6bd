#include "FormLoader.h"

#include <memory>
#include <stdexcept>

#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUiLoader>
#include <QWidget>
#include <QXmlStreamReader>

#include "Fonts.h"

namespace {

std::runtime_error LayoutError(const QString& what, const QString& layoutPath) {
    return std::runtime_error(
        QStringLiteral("%1: %2").arg(layoutPath, what).toUtf8().toStdString());
}

// The names listed under <tabstops>, in order.
QStringList ReadTabStops(QFile& file, const QString& layoutPath) {
    QStringList names;
    file.seek(0);
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"tabstop")
            names.append(xml.readElementText());
    }
    if (xml.hasError()) throw LayoutError(xml.errorString(), layoutPath);
    return names;
}

void MoveChildren(QWidget& from, QWidget& to) {
    const QList<QObject*> children = from.children();
    for (QObject* child : children) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget) {
            child->setParent(&to);  // button groups and other helpers of the layout
            continue;
        }
        // Reparenting hides a widget; show again every control the layout did not hide itself,
        // so that it comes on screen with the window.
        const bool hiddenByLayout = widget->testAttribute(Qt::WA_WState_ExplicitShowHide) &&
                                    widget->testAttribute(Qt::WA_WState_Hidden);
        widget->setParent(&to);
        if (!hiddenByLayout) widget->show();
    }
}

// Hides the application's plugin folders while it lives.
class PluginFoldersHidden {
  public:
    PluginFoldersHidden() : folders_(QCoreApplication::libraryPaths()) {
        QCoreApplication::setLibraryPaths({});
    }
    ~PluginFoldersHidden() { QCoreApplication::setLibraryPaths(folders_); }
    PluginFoldersHidden(const PluginFoldersHidden&) = delete;
    PluginFoldersHidden& operator=(const PluginFoldersHidden&) = delete;

  private:
    QStringList folders_;
};

// The layouts use only standard widgets. A loader made while the application's plugin folders
// are visible loads every Designer widget plugin in them at once, and one of those pulls in the
// whole browser engine, at every start-up.
std::unique_ptr<QUiLoader> MakeLoaderWithoutWidgetPlugins() {
    const PluginFoldersHidden hidden;
    return std::make_unique<QUiLoader>();
}

}  // namespace

void LoadFormLayout(QWidget& window, const QString& layoutPath) {
    QFile file(layoutPath);
    if (!file.open(QIODevice::ReadOnly)) throw LayoutError(file.errorString(), layoutPath);

    const std::unique_ptr<QUiLoader> loader = MakeLoaderWithoutWidgetPlugins();
    const std::unique_ptr<QWidget> root(loader->load(&file));
    if (!root) throw LayoutError(loader->errorString(), layoutPath);

    window.setObjectName(root->objectName());
    window.setWindowTitle(root->windowTitle());
    QFont font = root->font().resolve(window.font());
    font.setResolveMask(root->font().resolveMask() | window.font().resolveMask());
    window.setMinimumSize(root->minimumSize());
    window.setMaximumSize(root->maximumSize());
    window.resize(root->size());
    MoveChildren(*root, window);
    SetFontOnTree(window, font);

    QWidget* previous = nullptr;
    for (const QString& name : ReadTabStops(file, layoutPath)) {
        auto* widget = window.findChild<QWidget*>(name);
        if (!widget) throw LayoutError(QStringLiteral("no control named %1").arg(name), layoutPath);
        if (previous) QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}
