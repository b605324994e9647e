#pragma once

#include "app/status/status_notices.h"
#include "app/window/win_gui.h"
#include "fake_dialogs.h"
#include "support/temp_dir.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace tovalune::testing {

// The five header lines every saved phrase file starts with, as they are on disk.
inline const QByteArray kHeader = QByteArrayLiteral("# Rime table\r\n# coding: utf-8\r\n"
                                                    "#@/db_name  custom_phrase.txt\r\n"
                                                    "#@/db_type\ttabledb\r\n# no comment\r\n");

// A path as the window shows it in its title, notices, messages and log.
inline QString shownPath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Takes the open file's folder away from under the window, as a user does who deletes
// it in a file manager. Windows removes a folder a program watches only when the
// watch ends (and Wine keeps it writable until then), so there it is moved aside: its
// path is gone all the same.
inline void takeFolderAway(const QString& folder)
{
#ifdef Q_OS_WIN
    ASSERT_TRUE(QDir().rename(folder, folder + QStringLiteral(" (moved)")));
#else
    ASSERT_TRUE(QDir(folder).removeRecursively());
#endif
    ASSERT_FALSE(QFileInfo::exists(folder));
}

// A main window started in a temporary folder: its settings file, log folder, Wubi
// table and default phrase file all live there, and its dialogs are answered by
// FakeDialogs.
class WindowTest : public ::testing::Test {
protected:
    // A small code table: the codes the coding-rule tests count on.
    static QByteArray smallWubiTable()
    {
        return QByteArrayLiteral("# test table\n"
                                 "\xe4\xb8\xad\tk\n"      // 中
                                 "\xe4\xb8\xad\tkhk\n"    // 中
                                 "\xe6\x96\x87\tyygy\n"   // 文
                                 "\xe4\xbd\xa0\twqiy\n"   // 你
                                 "\xe5\xa5\xbd\tvbg\n"    // 好
                                 "\xe4\xb8\x96\tanv\n"    // 世
                                 "\xe7\x95\x8c\tlwjj\n"); // 界
    }

    WinGUIEnvironment environment() const
    {
        WinGUIEnvironment environment{dir.path(QStringLiteral("config.json")),
                                      dir.path(QStringLiteral("wubi86.txt")),
                                      QStringLiteral(TOVALUNE_SOURCE_DIR "/resources/3232.ico"),
                                      dir.path(QStringLiteral("custom_phrase.txt")),
                                      dir.path(QStringLiteral("logs")),
                                      rimeEnvironment,
                                      dir.path(QStringLiteral("backups"))};
        environment.writeInBackground = writeInBackground;
        return environment;
    }

    // Writes a phrase file with the standard header followed by `entries`.
    QString writePhraseFile(const QString& name, const QByteArray& entries) const
    {
        return dir.write(name, kHeader + entries);
    }

    void start()
    {
        if (!QFileInfo::exists(dir.path(QStringLiteral("wubi86.txt"))))
            dir.write(QStringLiteral("wubi86.txt"), smallWubiTable());
        auto fake = std::make_unique<FakeDialogs>();
        dialogs = fake.get();
        window = std::make_unique<WinGUI>(std::move(fake), environment());
    }

    // A window, the one before it closed first, started with custom_phrase.txt holding
    // the standard header and `entries`.
    void startWith(const QByteArray& entries)
    {
        window.reset();
        writePhraseFile(QStringLiteral("custom_phrase.txt"), entries);
        start();
    }

    // The latest passing notice in the status bar.
    QString notice() const { return window->notices()->currentNotice(); }

    // The default phrase file, and what it holds now.
    QString phraseFile() const { return dir.path(QStringLiteral("custom_phrase.txt")); }
    QByteArray savedBytes() const { return TempDir::read(phraseFile()); }

    void TearDown() override { window.reset(); }

    template <typename T> T* widget(const char* name) const
    {
        T* found = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    QTableView* phraseList() const { return widget<QTableView>("phrase_list"); }
    QTableView* gutter() const { return widget<QTableView>("line_numbers"); }
    QPlainTextEdit* textBox() const { return widget<QPlainTextEdit>("text_box"); }
    QLineEdit* codeBox() const { return widget<QLineEdit>("code_box"); }
    QLineEdit* weightBox() const { return widget<QLineEdit>("weight_box"); }
    QString countText() const { return widget<QLabel>("count_label")->text(); }
    QString statusText() const { return widget<QLabel>("status_label")->text(); }

    void fillEditor(const QString& text, const QString& code, const QString& weight) const
    {
        textBox()->setPlainText(text);
        codeBox()->setText(code);
        weightBox()->setText(weight);
    }

    void expectEditor(const QString& text, const QString& code, const QString& weight) const
    {
        EXPECT_EQ(textBox()->toPlainText(), text);
        EXPECT_EQ(codeBox()->text(), code);
        EXPECT_EQ(weightBox()->text(), weight);
    }

    void click(const char* buttonName) const
    {
        QTest::mouseClick(widget<QPushButton>(buttonName), Qt::LeftButton);
    }

    QStringList listRows(QTableView* view) const
    {
        QStringList rows;
        for (int row = 0; row < view->model()->rowCount(); ++row)
            rows.append(view->model()->index(row, 0).data().toString());
        return rows;
    }

    std::vector<std::string> phrases() const { return window->phrase_lines().toStdStrings(); }

    // Selects `row` as a user's click does.
    void clickRow(int row) const
    {
        QTableView* list = phraseList();
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }

    QMenu* contextMenu() const { return widget<QMenu>("context_menu"); }

    // A right click on `row`, then the menu entry `entry`.
    void chooseFromMenu(int row, const QString& entry) const
    {
        QTableView* list = phraseList();
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, rect.center());
        QMenu* menu = contextMenu();
        ASSERT_TRUE(menu->isVisible());
        menu->hide();
        for (QAction* action : menu->actions()) {
            if (action->text() == entry) {
                action->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no menu entry " << entry.toStdString();
    }

    void doubleClickRow(int row) const
    {
        QTableView* list = phraseList();
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }

    QString logText() const
    {
        const QDir logs(dir.path(QStringLiteral("logs")));
        const QStringList files = logs.entryList({QStringLiteral("tovalune_*.log")});
        if (files.isEmpty())
            return {};
        return QString::fromUtf8(TempDir::read(logs.filePath(files.constFirst())));
    }

    TempDir dir;
    // Off: a save is on disk when its command returns, which most tests read at once.
    bool writeInBackground = false;
    // No Rime unless a test gives the window one.
    RimeEnvironment rimeEnvironment;
    FakeDialogs* dialogs = nullptr;
    std::unique_ptr<WinGUI> window;
};

} // namespace tovalune::testing
