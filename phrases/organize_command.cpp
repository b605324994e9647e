// Organize: the command behind "一键整理".

#include "app/app_logging.h"
#include "app/phrase_list_model.h"
#include "app/win_gui.h"
#include "phrases/failure.h"
#include "phrases/organize.h"

#include <QCoreApplication>
#include <QLabel>
#include <QThread>

namespace tovalune {

namespace {

// Lets the grouped list reach the screen. Clicks and keys stay queued until the command
// is over, so no other command can start inside this one.
void showPendingRedraws()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

void WinGUI::sort_by_content()
{
    try {
        const qsizetype before = phrases.size();
        follow_rebuild(groupByText(phrases));
        // The grouped lines as stored, with the old numbering beside them for a moment.
        m_phraseModel->refresh(PhraseListModel::RowText::AsStored);
        showPendingRedraws();
        QThread::msleep(100);
        m_countLabel->setText(QStringLiteral("共 %1 条短语 - 整理完成").arg(phrases.size()));
        show_status(true);
        save_phrases();
        logging::info(QStringLiteral("整理短语：原 %1 条，整理后 %2 条，已清空行")
                          .arg(before)
                          .arg(phrases.size()));
        update_listbox();
        showPendingRedraws();
    } catch (const std::exception& failure) {
        const QString message = QStringLiteral("整理失败：%1").arg(describeFailure(failure));
        logging::error(message);
        show_message(MessageKind::Error, message);
    }
}

} // namespace tovalune
