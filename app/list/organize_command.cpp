#include "app/list/organize_command.h"

#include "app/dialogs/command_feedback.h"
#include "app/document/phrase_document.h"
#include "app/list/count_label.h"
#include "app/list/numbered_list.h"
#include "app/widgets/input_hold.h"
#include "base/app_logging.h"
#include "base/failure.h"
#include "phrases/organize.h"

#include <QThread>

namespace tovalune {

OrganizeCommand::OrganizeCommand(PhraseDocument* document, NumberedList* list, CountLabel* count,
                                 CommandFeedback* feedback, QObject* parent)
    : QObject(parent)
    , m_document(document)
    , m_list(list)
    , m_count(count)
    , m_feedback(feedback)
{
}

void OrganizeCommand::run()
{
    InputHold input;
    try {
        const qsizetype before = m_document->lines().size();
        const CleanupMode mode = m_document->cleanupMode();
        const bool changed = m_document->change(
            QStringLiteral("整理"),
            [&](PhraseDocument::Edit& edit) {
                m_document->beginCleanup(QStringLiteral("整理时"));
                edit.rebuild([mode](PhraseLines& lines) { return groupByText(lines, mode); });
                // The grouped lines as stored, with the old numbering beside them for a
                // moment.
                m_list->showLinesAsStored(before);
                input.showPendingRedraws();
                QThread::msleep(100);
                m_count->showOutcome(QStringLiteral("整理完成"));
                m_feedback->mark(true);
            },
            PhraseDocument::SaveWhen::Now);
        if (!changed)
            return;
        logging::info(QStringLiteral("整理短语：原 %1 条，整理后 %2 条，已清空行")
                          .arg(QString::number(before),
                               QString::number(m_document->lines().size())));
        // A save shows the list again; without one (no file chosen, a failed write) the
        // grouped lines are shown trimmed and numbered all the same.
        m_list->endLinesAsStored();
        input.showPendingRedraws();
    } catch (const std::exception& failure) {
        m_document->dropCleanupBaseline();
        m_feedback->failure(QStringLiteral("整理失败：%1").arg(describeFailure(failure)), false);
    }
}

} // namespace tovalune
