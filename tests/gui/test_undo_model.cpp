// Undo and redo against a plain model: random seeded sequences of every command that
// changes the table, mixed with undo and redo, and after every step the table must equal
// the model's list of lines and the file the bytes the model writes. A failure names its
// seed and the steps that led to it.

#include "app/check/phrase_check_panel.h"
#include "app/check/phrase_problem_model.h"
#include "app/document/phrase_document.h"
#include "phrases/table_cleanup.h"
#include "window_fixture.h"
#include "wubi/coding_rules.h"

#include <QAction>
#include <QDirIterator>
#include <QItemSelectionModel>

#include <algorithm>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace tovalune::testing {
namespace {

using namespace Qt::Literals::StringLiterals;
using Lines = std::vector<std::string>;

// The reference: what the table and the file hold, and the history as a list of whole
// states. Entries are the lines holding a TAB; every other line of the pool (fields
// split by spaces) is one Rime cannot read.
struct Model {
    struct Step {
        Lines tableBefore;
        Lines tableAfter;
        QByteArray fileBefore;
        QByteArray fileAfter;
        bool wrote = false;
    };

    Lines table;
    QByteArray file;
    bool keepAll = false;
    std::vector<Step> done;
    std::vector<Step> undone;

    static bool isEntry(const std::string& line) { return line.find('\t') != std::string::npos; }
    static std::string field(const std::string& line, int index)
    {
        std::size_t start = 0;
        for (int i = 0; i < index; ++i)
            start = line.find('\t', start) + 1;
        const std::size_t end = line.find_first_of("\t\n", start);
        return line.substr(start, end - start);
    }
    std::string keyOf(const std::string& line) const
    {
        return keepAll ? field(line, 0) + '\t' + field(line, 1) : field(line, 1);
    }

    // One line per key, the last standing where the first stood; the rest dropped.
    void cleanUp()
    {
        std::map<std::string, std::size_t> slots;
        Lines kept;
        for (const std::string& line : table) {
            if (!isEntry(line))
                continue;
            const auto [slot, added] = slots.emplace(keyOf(line), kept.size());
            if (added)
                kept.push_back(line);
            else
                kept[slot->second] = line;
        }
        table = std::move(kept);
    }

    static QByteArray render(const Lines& lines)
    {
        QByteArray bytes = kHeader;
        for (const std::string& line : lines) {
            bytes += QByteArray::fromStdString(line.substr(0, line.size() - 1));
            bytes += "\r\n";
        }
        return bytes;
    }

    static Lines parse(const QByteArray& bytes)
    {
        Lines lines;
        const QList<QByteArray> parts = bytes.split('\n');
        for (qsizetype i = 5; i < parts.size(); ++i) {
            if (parts[i].isEmpty() && i == parts.size() - 1)
                break;
            const std::string line = parts[i].chopped(1).toStdString() + '\n';
            if (std::find(lines.begin(), lines.end(), line) == lines.end())
                lines.push_back(line);
        }
        return lines;
    }

    void save()
    {
        cleanUp();
        file = render(table);
    }

    // Ends a command that started from `before`: a step when the table changed.
    void commit(const Lines& before, const QByteArray& fileBefore)
    {
        if (table == before)
            return;
        done.push_back({before, table, fileBefore, file, file != fileBefore});
        undone.clear();
    }

    void undo()
    {
        Step step = done.back();
        done.pop_back();
        table = step.tableBefore;
        if (step.wrote)
            file = step.fileBefore;
        undone.push_back(std::move(step));
    }

    void redo()
    {
        Step step = undone.back();
        undone.pop_back();
        table = step.tableAfter;
        if (step.wrote)
            file = step.fileAfter;
        done.push_back(std::move(step));
    }
};

class UndoModelTest : public WindowTest {
protected:
    // Thousands of saves, each synced to disk: memory-backed /dev/shm, where there is one,
    // keeps the test at seconds. The fixture's folder is made after this.
    static void SetUpTestSuite()
    {
        s_tmpdir = qgetenv("TMPDIR");
        const QFileInfo shm(u"/dev/shm"_s);
        if (shm.isDir() && shm.isWritable())
            qputenv("TMPDIR", "/dev/shm");
    }
    static void TearDownTestSuite()
    {
        if (s_tmpdir.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", s_tmpdir);
    }
    static inline QByteArray s_tmpdir;

    QAction* action(const char* name) const { return widget<QAction>(name); }

    void selectRow(std::size_t row) const
    {
        phraseList()->selectionModel()->clearSelection();
        phraseList()->selectRow(static_cast<int>(row));
    }

    PhraseCheckPanel* openPanel()
    {
        action("check_table_action")->trigger();
        auto* panel = window->findChild<PhraseCheckPanel*>(u"phrase_check_panel"_s);
        if (panel) {
            EXPECT_TRUE(QTest::qWaitFor([panel] { return !panel->isChecking(); }));
        }
        return panel;
    }

    void closePanel()
    {
        if (auto* panel = window->findChild<PhraseCheckPanel*>(u"phrase_check_panel"_s))
            panel->hide();
    }

    // Runs `sequences` seeded sequences. With `background`, saves write on their own
    // thread: the next command or undo comes while a write may be under way, and the file
    // is compared, once its writes are done, after one step in three.
    void runSequences(int sequences, bool background);
};

const char* const kTexts[] = {"甲", "乙乙", "丙", "丁丁", "戊"};
const char* const kCodes[] = {"aa", "ab", "ba", "bb", "c"};

TEST_F(UndoModelTest, RandomCommandsUndoneAndRedoneMatchAPlainModel)
{
    runSequences(200, false);
}

TEST_F(UndoModelTest, RandomCommandsWhileWritesRunInTheBackgroundMatchAPlainModel)
{
    writeInBackground = true;
    runSequences(60, true);
}

void UndoModelTest::runSequences(int sequences, bool background)
{
    const WubiTable wubi = parseWubiTable(smallWubiTable());
    constexpr int kStepsEach = 16;
    for (int seed = 1; seed <= sequences; ++seed) {
        std::mt19937 random(static_cast<unsigned>(seed));
        // Apart, so that the commands are the same whether the writes wait or not.
        std::mt19937 compareNow(static_cast<unsigned>(seed));
        const auto pick = [&random](std::size_t n) {
            return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
        };
        int uniqueCode = 0;
        // Lines Rime cannot read get codes no entry has, so that a fix never repeats one.
        const auto uniqueCodeText = [&uniqueCode] {
            std::string code = "v";
            for (int n = uniqueCode++, i = 0; i < 3; ++i, n /= 26)
                code += static_cast<char>('a' + n % 26);
            return code;
        };
        const auto entry = [&] {
            return std::string(kTexts[pick(5)]) + '\t' + kCodes[pick(5)] + '\t' +
                   std::to_string(pick(9) + 1) + '\n';
        };
        const auto poolLine = [&]() -> std::string {
            switch (pick(6)) {
            case 0:
                return std::string(kTexts[pick(5)]) + ' ' + uniqueCodeText() + " 3\n";
            case 1: {
                std::string code = uniqueCodeText();
                std::transform(code.begin(), code.end(), code.begin(),
                               [](char c) { return static_cast<char>(c - 'a' + 'A'); });
                return std::string(kTexts[pick(5)]) + '\t' + code + "\t3\n";
            }
            default:
                return entry();
            }
        };

        Model model;
        QByteArray initial = kHeader;
        for (int i = 0; i < 6; ++i) {
            const std::string line = poolLine();
            initial += QByteArray::fromStdString(line.substr(0, line.size() - 1)) + "\r\n";
        }
        // Each sequence starts from the default settings.
        window.reset();
        QFile::remove(dir.path(u"config.json"_s));
        startWith(initial.mid(kHeader.size()));
        model.file = initial;
        model.table = Model::parse(initial);

        std::ostringstream trail;
        for (int step = 0; step < kStepsEach; ++step) {
            const Lines before = model.table;
            const QByteArray fileBefore = model.file;
            // Undo, redo, reading and the setting record no step of their own.
            bool records = true;
            bool movesHistory = false;
            const auto entryRows = [&] {
                std::vector<std::size_t> rows;
                for (std::size_t i = 0; i < model.table.size(); ++i) {
                    if (Model::isEntry(model.table[i]))
                        rows.push_back(i);
                }
                return rows;
            };
            std::size_t command = pick(18);
            // Organize pauses a tenth of a second to show its grouping: one try in three.
            if (command == 7 && pick(3) != 0)
                command = 13;
            switch (command) {
            case 0:
            case 1: { // confirm an addition
                const std::string line = entry();
                trail << "add " << line.substr(0, line.size() - 1) << "; ";
                window->clear_editor();
                fillEditor(QString::fromStdString(Model::field(line, 0)),
                           QString::fromStdString(Model::field(line, 1)),
                           QString::fromStdString(Model::field(line, 2)));
                click("confirm_button");
                model.table.push_back(line);
                model.save();
                break;
            }
            case 2: { // confirm a change
                const std::vector<std::size_t> rows = entryRows();
                if (rows.empty())
                    continue;
                const std::size_t row = rows[pick(rows.size())];
                const std::string code = kCodes[pick(5)];
                trail << "change " << row << " to " << code << "; ";
                window->clear_editor();
                selectRow(row);
                window->on_double_click();
                codeBox()->setText(QString::fromStdString(code));
                click("confirm_button");
                const std::string& old = model.table[row];
                model.table[row] =
                    Model::field(old, 0) + '\t' + code + '\t' + Model::field(old, 2) + '\n';
                model.save();
                break;
            }
            case 3: { // copy, with a code of its own
                const std::vector<std::size_t> rows = entryRows();
                if (rows.empty())
                    continue;
                const std::size_t row = rows[pick(rows.size())];
                const std::string code = kCodes[pick(5)];
                trail << "copy " << row << " as " << code << "; ";
                window->clear_editor();
                selectRow(row);
                window->copy_phrase();
                codeBox()->setText(QString::fromStdString(code));
                weightBox()->setText(u"5"_s);
                click("confirm_button");
                model.table.push_back(Model::field(model.table[row], 0) + '\t' + code + "\t5\n");
                model.save();
                break;
            }
            case 4:
            case 5: { // delete: the file follows at the next save
                if (model.table.empty())
                    continue;
                const std::size_t row = pick(model.table.size());
                trail << "delete " << row << "; ";
                selectRow(row);
                window->delete_phrase();
                model.table.erase(model.table.begin() + static_cast<std::ptrdiff_t>(row));
                break;
            }
            case 6: { // add all codes
                const QString text = pick(2) ? u"中文"_s : u"你好世界"_s;
                trail << "add all codes " << text.toStdString() << "; ";
                window->clear_editor();
                textBox()->setPlainText(text);
                click("add_all_codes_button");
                for (const CodingRule& rule : kCodingRules) {
                    if (text.size() < rule.minimumTextLength)
                        continue;
                    const CodingResult result = applyCodingRule(rule, text, wubi);
                    if (result.stop == CodingStop::None)
                        model.table.push_back(text.toStdString() + '\t' +
                                              result.code.toStdString() + "\t3\n");
                }
                model.save();
                break;
            }
            case 7: { // organize: entries grouped by text in code point order, then saved
                trail << "organize; ";
                click("organize_button");
                Lines entries;
                std::copy_if(model.table.begin(), model.table.end(), std::back_inserter(entries),
                             Model::isEntry);
                std::stable_sort(entries.begin(), entries.end(),
                                 [](const std::string& a, const std::string& b) {
                                     return Model::field(a, 0) < Model::field(b, 0);
                                 });
                model.table = entries;
                model.save();
                break;
            }
            case 8: { // fix all, or the first fixable problem alone
                const bool all = pick(2) == 0;
                trail << (all ? "fix all; " : "fix selected; ");
                PhraseCheckPanel* panel = openPanel();
                ASSERT_NE(panel, nullptr);
                const PhraseProblems& problems = panel->model().problems();
                std::vector<qsizetype> fixed;
                for (std::size_t i = 0; i < problems.size(); ++i) {
                    if (!problems[i].fix)
                        continue;
                    if (!all) {
                        auto* view = panel->findChild<QTableView*>(u"check_problems"_s);
                        view->selectRow(static_cast<int>(i));
                    }
                    fixed.push_back(problems[i].row);
                    if (!all)
                        break;
                }
                if (fixed.empty()) {
                    closePanel();
                    continue;
                }
                QTest::mouseClick(panel->findChild<QPushButton*>(all ? u"fix_all_button"_s
                                                                     : u"fix_selected_button"_s),
                                  Qt::LeftButton);
                closePanel();
                for (const qsizetype row : fixed) {
                    std::string& line = model.table[static_cast<std::size_t>(row)];
                    if (Model::isEntry(line)) {
                        std::transform(line.begin(), line.end(), line.begin(), [](char c) {
                            return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
                        });
                    } else {
                        std::replace(line.begin(), line.end(), ' ', '\t');
                    }
                }
                model.save();
                break;
            }
            case 9: { // restore one of the backups
                // The list is read here as 恢复备份… reads it: after the write under way.
                if (background)
                    window->document()->finishWrites();
                QStringList backups;
                QDirIterator files(dir.path(u"backups"_s), QDir::Files,
                                   QDirIterator::Subdirectories);
                while (files.hasNext())
                    backups.append(files.next());
                if (backups.isEmpty())
                    continue;
                backups.sort();
                const QString backup =
                    backups[static_cast<qsizetype>(pick(static_cast<std::size_t>(backups.size())))];
                trail << "restore " << QFileInfo(backup).fileName().toStdString() << "; ";
                const QByteArray bytes = TempDir::read(backup);
                window->restore_backup(backup);
                model.file = bytes;
                model.table = Model::parse(bytes);
                break;
            }
            case 10: { // read the file again: the history starts anew
                trail << "import; ";
                dialogs->openFileAnswers.push_back(phraseFile());
                click("import_button");
                model.table = Model::parse(model.file);
                model.done.clear();
                model.undone.clear();
                records = false;
                break;
            }
            case 11: { // keep everything, or one line per code, from the next save on
                model.keepAll = !model.keepAll;
                trail << "keep all " << model.keepAll << "; ";
                window->set_keep_all_entries(model.keepAll);
                records = false;
                break;
            }
            case 12: { // save
                trail << "save; ";
                click("save_button");
                model.save();
                break;
            }
            case 14: { // 合并导入: the new entries of a source, added and saved at once
                QByteArray source;
                trail << "merge";
                for (int i = 0; i < 3; ++i) {
                    const std::string line = entry();
                    source += QByteArray::fromStdString(line);
                    trail << ' ' << line.substr(0, line.size() - 1);
                }
                trail << "; ";
                const QString path = dir.write(u"source.txt"_s, source);
                std::vector<std::string> added;
                dialogs->onMergeReview = [&added](MergeSession& session) {
                    MergeReview& review = session.review();
                    for (qsizetype row = 0; row < static_cast<qsizetype>(review.rows().size());
                         ++row) {
                        const ReviewRow& incoming = review.rows()[static_cast<std::size_t>(row)];
                        const bool isNew = incoming.status == ReviewStatus::New;
                        review.setTicked(row, isNew);
                        if (isNew)
                            added.push_back(incoming.text.toStdString() + '\t' +
                                            incoming.code.toStdString() + '\t' +
                                            incoming.weight.toStdString() + '\n');
                    }
                    return !added.empty();
                };
                dialogs->openFileAnswers.push_back(path);
                window->merge_import();
                dialogs->onMergeReview = nullptr;
                model.table.insert(model.table.end(), added.begin(), added.end());
                if (!added.empty())
                    model.save();
                break;
            }
            case 13:
            case 15: { // undo
                trail << "undo; ";
                ASSERT_EQ(action("undo_action")->isEnabled(), !model.done.empty())
                    << "seed " << seed << ": " << trail.str();
                if (model.done.empty())
                    continue;
                action("undo_action")->trigger();
                model.undo();
                records = false;
                movesHistory = true;
                break;
            }
            default: { // redo
                trail << "redo; ";
                ASSERT_EQ(action("redo_action")->isEnabled(), !model.undone.empty())
                    << "seed " << seed << ": " << trail.str();
                if (model.undone.empty())
                    continue;
                action("redo_action")->trigger();
                model.redo();
                records = false;
                movesHistory = true;
                break;
            }
            }
            if (records)
                model.commit(before, fileBefore);
            ASSERT_EQ(phrases(), model.table) << "seed " << seed << ": " << trail.str();
            if (!background || compareNow() % 3 == 0) {
                if (background)
                    window->document()->finishWrites();
                ASSERT_EQ(savedBytes(), model.file) << "seed " << seed << ": " << trail.str();
            }
            // The views follow the lines an undo or redo put back, one by one or whole.
            ASSERT_EQ(phraseList()->model()->rowCount(), qsizetype(model.table.size()))
                << "seed " << seed << ": " << trail.str();
            if (movesHistory) {
                // An undo or redo shows the counts of the table it put back.
                const PhraseCounts counts = countPhrases(window->phrase_lines());
                ASSERT_EQ(
                    countText(),
                    u"共 %1 条短语，不重复内容 %2 条"_s.arg(counts.total).arg(counts.distinct))
                    << "seed " << seed << ": " << trail.str();
            }
            ASSERT_TRUE(dialogs->fileChangedQuestions.isEmpty())
                << "seed " << seed << ": " << trail.str();
            for (const FakeDialogs::Message& message : dialogs->messages)
                ASSERT_EQ(message.text, u"短语导入成功！"_s)
                    << "seed " << seed << ": " << trail.str();
        }
    }
}

} // namespace
} // namespace tovalune::testing
