#pragma once

// 一键整理: groups the entries of each text together (the save clean-up first), shows the
// grouped lines as stored beside the numbers from before for a moment, then saves.

#include <QObject>

namespace tovalune {

class CommandFeedback;
class CountLabel;
class NumberedList;
class PhraseDocument;

class OrganizeCommand final : public QObject {
    Q_OBJECT
public:
    OrganizeCommand(PhraseDocument* document, NumberedList* list, CountLabel* count,
                    CommandFeedback* feedback, QObject* parent = nullptr);

    void run();

private:
    PhraseDocument* m_document;
    NumberedList* m_list;
    CountLabel* m_count;
    CommandFeedback* m_feedback;
};

} // namespace tovalune
