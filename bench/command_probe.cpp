/*
 * Plays a fixed round of edit, copy, add, delete, undo and redo on a real window and times each
 * command. The number passed to `timed` is the command's place in kSingleCommands and picks the
 * list in `busy` that collects its times over all rounds. A handler on the document's fileWritten
 * signal notes when a write is reported, which feeds the separate list `durable`. The figures are
 * printed on one line after the last round.
 */
#include "command_probe.h"

#include "app/document/phrase_document.h"
#include "bench_tables.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QUndoStack>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace tovalune::bench {

namespace {

constexpr int kRounds = 20;

// Sorts its own copy, so the caller's order stays. An even count gives the upper of the two middle
// values: of 20, the 11th smallest. An empty list gives -1, as for `durable` when no write was
// seen.
double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int probeSingleCommands(const QString& file)
{
    const std::unique_ptr<WinGUI> owned =
        windowOnSavedCopy(QStringLiteral("single_commands"), file);
    WinGUI& window = *owned;
    window.show();
    QCoreApplication::processEvents();

    auto* text = window.findChild<QPlainTextEdit*>(QStringLiteral("text_box"));
    auto* code = window.findChild<QLineEdit*>(QStringLiteral("code_box"));
    auto* weight = window.findChild<QLineEdit*>(QStringLiteral("weight_box"));
    auto* list = window.findChild<QTableView*>(QStringLiteral("phrase_list"));
    QUndoStack* history = window.document()->undoStack();
    // findChild returns null unless both the object name and the type match, so renaming a widget
    // in the window ends the probe here.
    if (!text || !code || !weight || !list || !history) {
        std::fprintf(stderr, "the window has not the parts the probe drives\n");
        return 1;
    }

    QElapsedTimer timer;
    qint64 writtenAt = -1;
    // The time is read from the timer that `timed` restarts, so it counts from the start of the
    // latest command.
    QObject::connect(window.document(), &PhraseDocument::fileWritten, &window,
                     [&] { writtenAt = timer.nsecsElapsed(); });
    std::vector<std::vector<double>> busy(kSingleCommands.size());
    std::vector<double> durable;

    // Runs one command as the user's click would, and keeps the time until the window has
    // handled what it left; a command that writes is followed until the file holds it.
    const auto timed = [&](std::size_t which, const std::function<void()>& command) {
        writtenAt = -1;
        timer.start();
        command();
        QCoreApplication::processEvents();
        // Stored before the wait below, so waiting for the file does not count as busy time.
        busy[which].push_back(double(timer.nsecsElapsed()) / 1e6);
        QElapsedTimer patience;
        patience.start();
        // A command that writes nothing waits out the 200 ms and adds nothing to `durable`.
        while (writtenAt < 0 && patience.elapsed() < 200)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        if (writtenAt >= 0)
            durable.push_back(double(writtenAt) / 1e6);
    };
    const auto select = [&](qsizetype row) {
        list->setCurrentIndex(list->model()->index(int(row), 0));
        QCoreApplication::processEvents();
    };

    const qsizetype rows = window.phrase_lines().size();
    for (int round = 0; round < kRounds; ++round) {
        // Rows spread over the table, far from each other and from its ends.
        const qsizetype row = (rows / (kRounds + 2)) * (round + 1);
        select(row);
        timed(0, [&] { window.edit_phrase(); });
        weight->setText(QString::number(900 + round));
        timed(1, [&] { window.confirm_edit(); });

        select(row + 7);
        timed(2, [&] { window.copy_phrase(); });
        // The round number gives each copy a code of its own, zzqc0 to zzqc19.
        code->setText(QStringLiteral("zzqc%1").arg(round));
        timed(3, [&] { window.confirm_edit(); });

        window.clear_editor();
        text->setPlainText(QStringLiteral("单条命令%1").arg(round));
        code->setText(QStringLiteral("zzqn%1").arg(round));
        weight->setText(QStringLiteral("5"));
        timed(4, [&] { window.confirm_edit(); });

        select(row + 13);
        timed(5, [&] { window.delete_phrase(); });
        // The order matters: the first undo takes back the deletion, the second the confirmed new
        // entry, and the redo brings that entry back.
        timed(6, [&] { history->undo(); });
        timed(7, [&] { history->undo(); });
        timed(8, [&] { history->redo(); });
    }

    // max_element is dereferenced, so each list needs at least one time; every round adds one to
    // each.
    for (const std::vector<double>& times : busy)
        std::printf("%.2f %.2f ", median(times), *std::max_element(times.begin(), times.end()));
    std::printf("%.2f\n", median(durable));
    return 0;
}

} // namespace tovalune::bench
