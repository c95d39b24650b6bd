// Qt's own texts read in Chinese: message box buttons, the save dialog, the edit menus.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <QAbstractButton>
#include <QAction>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include "tests/support/QtPrinters.h"

namespace prixolo {
namespace {

// The menu's entries as they read, e.g. "复制(&C)\tCtrl+C".
QStringList EntriesOf(const QMenu& menu) {
    QStringList entries;
    for (const QAction* action : menu.actions())
        if (!action->isSeparator()) entries.append(action->text());
    return entries;
}

// The test installs no translator itself, so the program that runs it must have Qt's Chinese texts
// in place. The box need not be shown, as addButton returns a button that already has its text.
TEST(ChineseQtTexts, MessageBoxButtons) {
    QMessageBox box;
    EXPECT_EQ(box.addButton(QMessageBox::Ok)->text(), QStringLiteral("确定"));
    EXPECT_EQ(box.addButton(QMessageBox::Save)->text(), QStringLiteral("保存"));
    EXPECT_EQ(box.addButton(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
}

TEST(ChineseQtTexts, EditMenuOfTheLinkBox) {
    QLineEdit edit(QStringLiteral("http://item.jd.com/1.html"));
    edit.selectAll();
    // The caller owns the menu that createStandardContextMenu returns, hence the unique_ptr.
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    const QStringList entries = EntriesOf(*menu);
    for (const QString& wanted : {QStringLiteral("撤消"), QStringLiteral("剪切"),
                                  QStringLiteral("复制"), QStringLiteral("粘贴")}) {
        // Compared by prefix, because a mnemonic and a shortcut may follow the word, as in 粘贴(&V)
        // with a tab and Ctrl+V.
        EXPECT_TRUE(std::any_of(entries.begin(), entries.end(),
                                [&](const QString& entry) { return entry.startsWith(wanted); }))
            << wanted.toStdString() << " in " << entries.join(u'|').toStdString();
    }
}

TEST(ChineseQtTexts, SaveDialog) {
    QFileDialog dialog;
    // The test reads child widgets, which a native dialog would not have.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    QStringList buttons;
    // Mnemonics are cut out before comparing: 保存(&S) and &保存 both become 保存.
    for (QAbstractButton* button : dialog.findChild<QDialogButtonBox*>()->buttons())
        buttons.append(button->text().remove(QStringLiteral("(&S)")).remove(u'&'));
    EXPECT_TRUE(buttons.contains(QStringLiteral("保存"))) << buttons.join(u'|').toStdString();
    EXPECT_TRUE(buttons.contains(QStringLiteral("取消"))) << buttons.join(u'|').toStdString();
    QStringList labels;
    // An untranslated dialog would show its English label here, so the joined texts are searched
    // for it.
    for (QLabel* label : dialog.findChildren<QLabel*>()) labels.append(label->text());
    EXPECT_FALSE(labels.join(u'|').contains(QStringLiteral("File name")))
        << labels.join(u'|').toStdString();
}

}  // namespace
}  // namespace prixolo
