// Qt's own texts in the user's language: a file dialog's buttons and a text box's context
// menu come out in Chinese once Qt's translations are loaded for a Chinese locale.

#include "app/window/qt_translations.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTranslator>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace Qt::Literals::StringLiterals;

TEST(QtTexts, AreChineseForAChineseLocale)
{
    QTranslator* translator = tovalune::installQtTranslations(QLocale(u"zh_CN"_s));
    ASSERT_NE(translator, nullptr) << "qtbase_zh_CN.qm in none of "
                                   << tovalune::qtTranslationFolders().join(u' ').toStdString();

    QFileDialog dialog(nullptr, QString(), QString(), u"文本文件 (*.txt)"_s);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    QStringList buttons;
    for (const QPushButton* button :
         dialog.findChild<QDialogButtonBox*>()->findChildren<QPushButton*>())
        buttons.append(button->text().remove(u'&'));
    EXPECT_TRUE(buttons.contains(u"打开(O)"_s) || buttons.contains(u"打开"_s))
        << buttons.join(u'|').toStdString();
    EXPECT_TRUE(buttons.contains(u"取消"_s)) << buttons.join(u'|').toStdString();

    QLineEdit box;
    std::unique_ptr<QMenu> menu(box.createStandardContextMenu());
    QStringList items;
    for (const QAction* action : menu->actions())
        items.append(action->text());
    EXPECT_TRUE(items.join(u'|').contains(u"粘贴"_s)) << items.join(u'|').toStdString();

    QCoreApplication::removeTranslator(translator);
    delete translator;
}

} // namespace
