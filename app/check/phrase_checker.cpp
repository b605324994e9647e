/*
 * Connects the phrase document with the check panel: it starts checks, turns a clicked problem
 * into a row to select, and applies fixes as document changes that are saved at once. The panel
 * shows one of two subjects, kept in m_subject: the whole table, or the lines a save dropped
 * because they could not be read. For the table a problem's row is a position in the document; for
 * dropped lines it is an index into m_unrecognized->rows, so each handler looks at the subject
 * first. After a fix the list is checked again, and then the outcome is shown, since starting a
 * check hides it.
 */
#include "app/check/phrase_checker.h"

#include "app/check/phrase_check_panel.h"
#include "app/check/phrase_problem_model.h"
#include "app/dialogs/command_feedback.h"
#include "app/settings/app_settings.h"
#include "base/app_logging.h"
#include "base/app_paths.h"
#include "base/atomic_file.h"
#include "base/failure.h"
#include "phrases/phrase_file.h"

#include <QFileInfo>
#include <QShortcut>
#include <QUndoStack>

#include <string>
#include <unordered_map>
#include <unordered_set>

namespace tovalune {

namespace {

// Rime's keys of the entries of a table, to tell whether a fixed line would repeat an
// entry already there. Views into the table given, which must outlive this.
class EntryKeys {
public:
    EntryKeys(const PhraseLines& lines, CleanupMode mode)
        : m_mode(mode)
    {
        m_counts.reserve(static_cast<std::size_t>(lines.size()));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // Lines for which keptFields gives nothing are not counted, so they cannot block a
            // fix.
            if (const std::optional<PhraseFields> fields = keptFields(lines[i], mode))
                ++m_counts[keyOf(*fields)];
        }
    }

    // Replaces `oldLine` by `newLine` among the keys, unless the new line's entry is
    // there already (then nothing changes and false is returned).
    bool replace(std::string_view oldLine, std::string_view newLine)
    {
        // Fixes are judged one after another against the table as the earlier ones leave it. A key
        // that stays the same passes, even if the table holds it more than once. If key A stands
        // twice and one of those lines becomes B, A still counts 1 and a fix producing A is
        // refused; once both are changed it is accepted. An empty key means that the line is no
        // entry, and there is nothing to repeat.
        const std::optional<PhraseFields> oldFields = keptFields(oldLine, m_mode);
        const std::string oldKey = oldFields ? std::string(keyOf(*oldFields)) : std::string();
        const std::string newKey = entryKeyOfLine(newLine, m_mode);
        if (!newKey.empty() && newKey != oldKey && (count(newKey) > 0 || m_added.contains(newKey)))
            return false;
        if (!oldKey.empty()) {
            if (const auto found = m_counts.find(oldKey);
                found != m_counts.end() && found->second > 0)
                --found->second;
        }
        if (!newKey.empty())
            m_added.insert(newKey);
        return true;
    }

private:
    // Spans from the start of the text to the end of the code, which works because both are views
    // into one line with the code after the text. With text 词 and code ci parted by a tab, the key
    // is 词, the tab and ci; what follows the code does not count.
    static std::string_view keyOf(const PhraseFields& fields)
    {
        return {fields.text.data(),
                static_cast<std::size_t>(fields.code.data() - fields.text.data()) +
                    fields.code.size()};
    }

    int count(const std::string& key) const
    {
        const auto found = m_counts.find(std::string_view(key));
        return found == m_counts.end() ? 0 : found->second;
    }

    CleanupMode m_mode;
    // How many lines of the table hold each key; the views point into the table's own bytes.
    std::unordered_map<std::string_view, int> m_counts;
    // Keys brought in by accepted fixes. They are owned strings, as no line of the table holds
    // their bytes yet.
    std::unordered_set<std::string> m_added;
};

// Gives a line its end without doubling one: "a" and "a\n" both come out as "a\n".
std::string withLineEnd(std::string line)
{
    if (!line.ends_with('\n'))
        line.push_back('\n');
    return line;
}

QString fixOutcome(qsizetype fixed, qsizetype repeated)
{
    QString text = QStringLiteral("已修复 %1 行").arg(fixed);
    // The second part appears only when a fix was refused: 3 fixed and 1 repeated names both, 3
    // and 0 only the first.
    if (repeated > 0)
        text += QStringLiteral("；%1 行修复后会与已有的条目重复，没有修复").arg(repeated);
    return text;
}

} // namespace

PhraseChecker::PhraseChecker(PhraseDocument* document, AppSettings* settings,
                             CommandFeedback* feedback, QWidget* window)
    : QObject(window)
    , m_document(document)
    , m_settings(settings)
    , m_feedback(feedback)
    , m_window(window)
{
    connect(document, &PhraseDocument::tableRead, this, &PhraseChecker::afterRead);
    connect(document, &PhraseDocument::changedOnDisk, this, &PhraseChecker::fileChangedOnDisk);
    // A cleanup from 100 lines to 98 has its old lines searched for unreadable ones; one that
    // leaves 100 is skipped without a scan.
    connect(document, &PhraseDocument::saved, this,
            [this](const PhraseDocument::SaveReport& report) {
                // Only a save that dropped lines can have dropped unreadable ones.
                if (report.cleanup &&
                    report.cleanup->before.size() > report.cleanup->afterIn(lines()).size())
                    rememberUnrecognizedLines(report.cleanup->before, report.backup);
            });
}

void PhraseChecker::setOptions(CheckOptions options)
{
    m_options = std::move(options);
}

CheckOptions PhraseChecker::options() const
{
    CheckOptions options = m_options;
    // The document decides the mode; whatever setOptions was given for it is overridden here, so
    // the check and the document use the same one.
    options.cleanupMode = m_document->cleanupMode();
    return options;
}

const PhraseLines& PhraseChecker::lines() const
{
    return m_document->lines();
}

PhraseCheckPanel* PhraseChecker::panel()
{
    // Created on first use. The connections are made inside this branch too: outside it, each call
    // would add another set, and one click would then act several times.
    if (!m_panel) {
        m_panel = new PhraseCheckPanel(m_window);
        m_panel->placeFor(m_window, m_settings->checkPanelGeometry());
        connect(m_panel, &PhraseCheckPanel::placeChanged, m_settings,
                &AppSettings::setCheckPanelGeometry);
        connect(m_panel, &PhraseCheckPanel::lineActivated, this, &PhraseChecker::selectCheckedLine);
        connect(m_panel, &PhraseCheckPanel::fixRequested, this, &PhraseChecker::applyFixes);
        connect(m_panel, &PhraseCheckPanel::recheckRequested, this, [this] {
            if (m_subject == Subject::Table)
                checkTable();
            else
                showUnrecognizedLines();
        });
        // The panel is a window of its own: the table's undo and redo work from it too.
        QUndoStack* history = m_document->undoStack();
        auto* undo = new QShortcut(QKeySequence::Undo, m_panel);
        connect(undo, &QShortcut::activated, history, &QUndoStack::undo);
        for (const QKeySequence& keys :
             {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}) {
            auto* redo = new QShortcut(keys, m_panel);
            connect(redo, &QShortcut::activated, history, &QUndoStack::redo);
        }
        // What the panel lists follows the table back and forth.
        connect(m_document, &PhraseDocument::historyApplied, this, [this] {
            if (m_panel->isVisible() && m_subject == Subject::Table)
                checkTable();
        });
    }
    return m_panel;
}

void PhraseChecker::checkTable()
{
    PhraseCheckPanel* panel = this->panel();
    m_subject = Subject::Table;
    panel->setWindowTitle(QStringLiteral("检查短语表"));
    const QString name =
        m_document->path() ? QFileInfo(*m_document->path()).fileName() : QStringLiteral("短语表");
    // Numbered as the file holds them.
    panel->startCheck(lines(), options(), lines().generation(), name, {},
                      m_document->path().value_or(QString()));
    panel->show();
    panel->raise();
    panel->activateWindow();
}

void PhraseChecker::afterRead()
{
    // The lines a save dropped belong to the table that was just replaced.
    m_unrecognized.reset();
    // The table's list can be made anew from what was read. The list of dropped lines has just
    // lost its content, so its window closes instead.
    if (m_panel && m_panel->isVisible()) {
        if (m_subject == Subject::Table)
            checkTable();
        else
            m_panel->close();
    }
}

void PhraseChecker::fileChangedOnDisk()
{
    // A hidden panel needs no word of this: both ways of showing it start a check first, which
    // clears the notice.
    if (m_panel && m_panel->isVisible())
        m_panel->showFileChangedOnDisk();
}

void PhraseChecker::selectCheckedLine(qsizetype row)
{
    if (m_subject == Subject::Unrecognized) {
        // A dropped line is no longer in the list: the kept line that followed it is.
        const std::vector<qsizetype> targets = unrecognizedTargets();
        if (row < 0 || row >= static_cast<qsizetype>(targets.size()) || lines().isEmpty())
            return;
        // A target equal to the number of lines means that no kept line followed; the last row is
        // picked then, so with 50 lines a target of 50 gives 49.
        Q_EMIT rowPicked(std::min(targets[static_cast<std::size_t>(row)], lines().size() - 1));
        return;
    }
    // An outdated list still leads to its row, with a warning, because a click changes nothing.
    // applyFixes is stricter and refuses.
    if (m_panel->checkedGeneration() != lines().generation())
        m_panel->showOutcome(
            QStringLiteral("短语表在检查之后改动过，行号可能已对不上；点“重新检查”更新"));
    if (row >= 0 && row < lines().size())
        Q_EMIT rowPicked(row);
}

void PhraseChecker::applyFixes(const std::vector<PhraseProblem>& problems)
{
    if (m_subject == Subject::Unrecognized) {
        applyUnrecognizedFixes(problems);
        return;
    }
    // The rows belong to the content that was checked; after an edit they could name other lines
    // and a fix would overwrite the wrong one. So nothing is fixed, and the user chooses again
    // from a fresh list.
    if (m_panel->checkedGeneration() != lines().generation()) {
        checkTable();
        m_panel->showOutcome(
            QStringLiteral("短语表在检查之后改动过，已重新检查；请再选要修复的行"));
        return;
    }
    if (!m_document->checkUnchanged())
        return;
    try {
        // Pointers into `problems`, which the emitting panel keeps as a copy of its own until the
        // signal returns, even though checkTable clears the model meanwhile.
        std::vector<const PhraseProblem*> fixes;
        qsizetype repeated = 0;
        {
            // The block ends the life of the keys before the change below, since they are views
            // into the lines about to be edited.
            EntryKeys keys(lines(), m_document->cleanupMode());
            for (const PhraseProblem& problem : problems) {
                if (!problem.fix || problem.row >= lines().size())
                    continue;
                if (!keys.replace(lines()[problem.row], *problem.fix)) {
                    ++repeated;
                    continue;
                }
                fixes.push_back(&problem);
            }
        }
        const auto fixed = static_cast<qsizetype>(fixes.size());
        const QString outcome = fixOutcome(fixed, repeated);
        if (fixed > 0) {
            const bool changed = m_document->change(
                QStringLiteral("修复"),
                [&](PhraseDocument::Edit& edit) {
                    // One line takes the place of another, so no position shifts and the rows stay
                    // right for the whole loop.
                    for (const PhraseProblem* problem : fixes)
                        edit.replace(problem->row, *problem->fix);
                    logging::info(QStringLiteral("修复短语表：%1 行").arg(fixed));
                },
                PhraseDocument::SaveWhen::Now);
            if (!changed)
                return;
            checkTable();
        }
        // Comes after checkTable, whose startCheck hides the outcome line. It is shown even when
        // every fix was refused; the window's notice appears only if something was fixed.
        m_panel->showOutcome(outcome);
        if (fixed > 0)
            m_feedback->notice(outcome);
    } catch (const std::exception& failure) {
        m_feedback->failure(QStringLiteral("操作失败：%1").arg(describeFailure(failure)));
    }
}

// Unrecognised lines: remembered by the save that dropped them, listed by 查看.

void PhraseChecker::rememberUnrecognizedLines(const PhraseLines& before,
                                              const std::optional<QString>& backup)
{
    std::vector<qsizetype> rows;
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (isUnrecognizedLine(before[i], m_document->cleanupMode()))
            rows.push_back(i);
    }
    // A save that dropped none leaves the list of the last one that did.
    if (rows.empty())
        return;
    // All the old lines are kept, not just the dropped ones: unrecognizedTargets finds a dropped
    // line's place by the lines that came after it.
    m_unrecognized = UnrecognizedLines{before, std::move(rows), backup};
}

// Gives, for each dropped line in the order of m_unrecognized->rows, the row of the nearest
// following line that the table still holds, byte for byte. If X was dropped from A, X, B, C, its
// target is row 1, where B now stands; if B has been edited since, the search goes on to C at row
// 2. With none left the target is the number of lines, that is, the end.
std::vector<qsizetype> PhraseChecker::unrecognizedTargets() const
{
    std::vector<qsizetype> targets;
    if (!m_unrecognized)
        return targets;
    std::unordered_map<std::string_view, qsizetype> rowOfLine;
    rowOfLine.reserve(static_cast<std::size_t>(lines().size()));
    for (qsizetype i = 0; i < lines().size(); ++i)
        rowOfLine.emplace(lines()[i], i);
    const PhraseLines& before = m_unrecognized->before;
    for (const qsizetype row : m_unrecognized->rows) {
        qsizetype target = lines().size();
        for (qsizetype next = row + 1; next < before.size(); ++next) {
            if (const auto found = rowOfLine.find(before[next]); found != rowOfLine.end()) {
                target = found->second;
                break;
            }
        }
        targets.push_back(target);
    }
    return targets;
}

void PhraseChecker::showUnrecognizedLines()
{
    PhraseCheckPanel* panel = this->panel();
    m_subject = Subject::Unrecognized;
    panel->setWindowTitle(QStringLiteral("未能识别的行"));
    PhraseLines lines;
    std::vector<qsizetype> numbers;
    QString heading = QStringLiteral("保存时未能识别的行");
    if (m_unrecognized) {
        for (const qsizetype row : m_unrecognized->rows) {
            // Lines and numbers are added in the order of `rows`, so a problem's row in the panel
            // is also the index into `rows` and into unrecognizedTargets().
            lines.append(m_unrecognized->before[row]);
            numbers.push_back(row + 1);
        }
        // The numbers of the lines in the copy the save made, where the user finds them.
        bool numbered = false;
        if (m_unrecognized->backup) {
            try {
                const QByteArray bytes = readWholeFile(*m_unrecognized->backup);
                const std::vector<qsizetype> inBackup = fileLineNumbers(lines, bytes);
                for (std::size_t i = 0; i < inBackup.size(); ++i) {
                    // A line not found in the backup keeps the number set above: with 12 and 40
                    // from the list and 15 and 0 from the backup, the panel shows 15 and 40.
                    if (inBackup[i] > 0)
                        numbers[i] = inBackup[i];
                }
                numbered = true;
                heading = QStringLiteral("保存时未能识别的行（行号为备份 %1 中的行号）")
                              .arg(QFileInfo(*m_unrecognized->backup).fileName());
            } catch (const std::exception& failure) {
                // An unreadable backup is logged and does not stop the listing: `numbered` stays
                // false and the list positions are used.
                logging::error(
                    QStringLiteral("读取备份失败：%1：%2")
                        .arg(paths::shown(*m_unrecognized->backup), describeFailure(failure)));
            }
        }
        if (!numbered)
            heading = QStringLiteral("保存时未能识别的行（没有备份，行号为保存前列表中的序号）");
    }
    // Here the local `lines` hides the method of that name, hence the way through m_document to
    // the table's generation.
    panel->startCheck(std::move(lines), options(), m_document->lines().generation(), heading,
                      std::move(numbers));
    panel->show();
    panel->raise();
    panel->activateWindow();
}

void PhraseChecker::applyUnrecognizedFixes(const std::vector<PhraseProblem>& problems)
{
    if (!m_unrecognized || !m_document->checkUnchanged())
        return;
    try {
        const std::vector<qsizetype> targets = unrecognizedTargets();
        const PhraseLines& before = lines();
        // The fixed lines, each going in before the kept line that followed it.
        std::vector<std::pair<qsizetype, std::string>> insertions;
        std::vector<bool> done(m_unrecognized->rows.size(), false);
        qsizetype repeated = 0;
        {
            EntryKeys keys(before, m_document->cleanupMode());
            for (const PhraseProblem& problem : problems) {
                // A negative row turns into a huge index and fails the range test. `done` keeps a
                // line given twice from going in twice.
                const auto index = static_cast<std::size_t>(problem.row);
                if (!problem.fix || index >= targets.size() || done[index])
                    continue;
                // No line is replaced here, so the old one is empty and the fix is only compared
                // with what the table holds and what was accepted before it.
                if (!keys.replace({}, *problem.fix)) {
                    ++repeated;
                    continue;
                }
                insertions.emplace_back(targets[index], withLineEnd(*problem.fix));
                done[index] = true;
            }
        }
        const auto fixed = static_cast<qsizetype>(insertions.size());
        if (fixed > 0) {
            // Stable, so that neighbours dropped from the same spot, which share a target, keep
            // the order in which they were given.
            std::stable_sort(insertions.begin(), insertions.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            PhraseLines rebuilt;
            std::size_t next = 0;
            // Runs one step past the last row to place the lines whose target is the end. With A,
            // B in the table, X for row 1 and Y for row 2, the result is A, X, B, Y.
            for (qsizetype row = 0; row <= before.size(); ++row) {
                while (next < insertions.size() && insertions[next].first <= row)
                    rebuilt.append(insertions[next++].second);
                if (row < before.size())
                    rebuilt.append(before[row]);
            }
            // Keeps the index on the same line: a line inserted at its row goes in before it and
            // pushes it down as well. An index of 5 with insertions at 2, 5 and 7 becomes 7.
            std::optional<qsizetype> editIndex = m_document->editIndex();
            if (editIndex) {
                qsizetype shift = 0;
                for (const auto& insertion : insertions)
                    shift += insertion.first <= *editIndex ? 1 : 0;
                *editIndex += shift;
            }
            const bool changed = m_document->change(
                QStringLiteral("修复"),
                [&](PhraseDocument::Edit& edit) {
                    edit.replaceAll(std::move(rebuilt), editIndex);
                    logging::info(QStringLiteral("修复未能识别的行：%1 行").arg(fixed));
                },
                PhraseDocument::SaveWhen::Now);
            if (!changed)
                return;
            // Only now, with the change made, do the fixed lines leave the list. Of rows 4, 9 and
            // 20 with the second fixed, 4 and 20 stay and are checked again.
            std::vector<qsizetype> left;
            for (std::size_t i = 0; i < done.size(); ++i) {
                if (!done[i])
                    left.push_back(m_unrecognized->rows[i]);
            }
            m_unrecognized->rows = std::move(left);
            showUnrecognizedLines();
        }
        const QString outcome = fixOutcome(fixed, repeated);
        m_panel->showOutcome(outcome);
        if (fixed > 0)
            m_feedback->notice(outcome);
    } catch (const std::exception& failure) {
        m_feedback->failure(QStringLiteral("操作失败：%1").arg(describeFailure(failure)));
    }
}

} // namespace tovalune
