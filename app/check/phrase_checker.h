#pragma once

// 编辑 → 检查短语表…: the check panel over the table and its fixes, and the lines a save
// dropped because it could not read them, listed by 查看 as the save's backup holds them.
// Fixes change the table through the document, as one undo step that is saved. It follows
// the document's reads, saves and undo steps.

#include "app/document/phrase_document.h"
#include "phrases/phrase_check.h"

#include <QObject>

#include <optional>
#include <vector>

class QWidget;

namespace tovalune {

class AppSettings;
class CommandFeedback;
class PhraseCheckPanel;

class PhraseChecker : public QObject {
    Q_OBJECT
public:
    // The panel is a tool window of `window`, made when first needed, where the user last
    // put it (kept in `settings`) or beside the window. Failures and what a fix did go to
    // `feedback`.
    PhraseChecker(PhraseDocument* document, AppSettings* settings, CommandFeedback* feedback,
                  QWidget* window);

    // What the check knows beyond the table: the schema's longest code and reverse-lookup
    // key, the Wubi table's words (the clean-up mode is the document's).
    void setOptions(CheckOptions options);

    void checkTable();
    void showUnrecognizedLines();
Q_SIGNALS:
    // A line of the panel was picked: its row in the list.
    void rowPicked(qsizetype row);

private:
    // A table was read: the dropped lines belonged to the one before, and an open check
    // runs again.
    void afterRead();
    void fileChangedOnDisk();
    // After a save that dropped lines it could not read: the table before it, and the copy
    // it made.
    void rememberUnrecognizedLines(const PhraseLines& before, const std::optional<QString>& backup);
    CheckOptions options() const;
    const PhraseLines& lines() const;
    PhraseCheckPanel* panel();
    void selectCheckedLine(qsizetype row);
    // Fixes as one undo step, saved like any change; a fix that would repeat an entry of
    // the table is left out and counted.
    void applyFixes(const std::vector<PhraseProblem>& problems);
    // For each unrecognised line, the position of the line that followed it and is in the
    // table now (the table's size when none is).
    std::vector<qsizetype> unrecognizedTargets() const;
    void applyUnrecognizedFixes(const std::vector<PhraseProblem>& problems);

    PhraseDocument* m_document;
    AppSettings* m_settings;
    CommandFeedback* m_feedback;
    CheckOptions m_options;
    QWidget* m_window;
    PhraseCheckPanel* m_panel = nullptr;
    enum class Subject { Table, Unrecognized };
    Subject m_subject = Subject::Table;
    // The lines the last save that dropped any could not read: the table before that
    // save, their positions in it, and the backup that save made.
    struct UnrecognizedLines {
        PhraseLines before;
        std::vector<qsizetype> rows;
        std::optional<QString> backup;
    };
    std::optional<UnrecognizedLines> m_unrecognized;
};

} // namespace tovalune
