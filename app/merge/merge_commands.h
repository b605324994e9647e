#pragma once

// 文件 → 合并导入… reviews what another table, another input method's custom phrases or
// user-defined phrases, macOS's text replacements or a word list would add, and adds the
// entries the user ticks; 文件 → 导出为… writes the table in the "code,order=text"
// format, as Microsoft's user-defined phrase file or as macOS text replacements.

#include "phrases/merge_review.h"

#include <QObject>

#include <string>
#include <vector>

namespace tovalune {

class CommandFeedback;
class MergeSession;
class PhraseDocument;

class MergeCommands final : public QObject {
    Q_OBJECT
public:
    MergeCommands(PhraseDocument* document, CommandFeedback* feedback, QObject* parent = nullptr);

    // `rules` say how the source's entries are coded and formatted.
    void mergeImport(const ReviewRules& rules);
    void exportPhrases();

Q_SIGNALS:
    // The table positions of the entries just added, ascending, to select and show.
    void rowsAdded(const std::vector<qsizetype>& positions);

private:
    void addMergedEntries(const MergeSession& session);
    void showAdded(const std::vector<std::string>& lines);

    PhraseDocument* m_document;
    CommandFeedback* m_feedback;
};

} // namespace tovalune
