// Changes made to the current phrase file by other programs: asked about before any
// write, and offered for reloading in the status bar while the window is idle.

#include "app/status_notices.h"
#include "app/win_gui.h"
#include "base/app_logging.h"
#include "base/atomic_file.h"
#include "base/failure.h"

#include <QFileInfo>
#include <QFileSystemWatcher>

namespace tovalune {

namespace {

const QString kFileChangedState = QStringLiteral("file_changed");

} // namespace

void WinGUI::init_file_watch()
{
    m_fileWatcher = new QFileSystemWatcher(this);
    connect(m_fileWatcher, &QFileSystemWatcher::fileChanged, this,
            &WinGUI::on_file_changed_on_disk);
    // Editors and sync tools that save by renaming a new file over the old one end the
    // watch on the file; the folder's change brings it back.
    connect(m_fileWatcher, &QFileSystemWatcher::directoryChanged, this,
            &WinGUI::on_file_changed_on_disk);

    m_notices->addStateAction(kFileChangedState,
                              {QStringLiteral("重新载入"), QStringLiteral("reload_button"),
                               [this] { reload_from_disk(); }});
}

void WinGUI::remember_disk_state(const QString& path, const FileFingerprint& fingerprint)
{
    m_diskState = DiskState{path, fingerprint};
    m_notices->clearState(kFileChangedState);
    const QStringList watched = m_fileWatcher->files() + m_fileWatcher->directories();
    if (!watched.isEmpty())
        m_fileWatcher->removePaths(watched);
    if (QFileInfo::exists(path))
        m_fileWatcher->addPath(path);
    const QString folder = QFileInfo(path).absolutePath();
    if (QFileInfo(folder).isDir())
        m_fileWatcher->addPath(folder);
}

void WinGUI::on_file_changed_on_disk()
{
    if (!current_file || !m_diskState || m_diskState->path != *current_file)
        return;
    const QString& path = *current_file;
    if (QFileInfo::exists(path) && !m_fileWatcher->files().contains(path))
        m_fileWatcher->addPath(path);
    if (!m_notices->stateText(kFileChangedState).isEmpty() ||
        m_diskState->fingerprint.matches(path))
        return;
    logging::info(QStringLiteral("文件已被其他程序修改：%1").arg(path));
    m_notices->setState(kFileChangedState,
                        QStringLiteral("文件已被其他程序修改：%1。点“重新载入”读入新内容；"
                                       "保存前会先询问")
                            .arg(path),
                        {QStringLiteral("reload_button")});
    phrase_check_file_changed();
}

bool WinGUI::check_file_unchanged()
{
    if (!current_file || !m_diskState || m_diskState->path != *current_file)
        return true;
    const QString path = *current_file;
    if (m_diskState->fingerprint.matches(path))
        return true;
    switch (m_dialogs->askFileChanged(dialog_parent(),
                                      QStringLiteral("文件已被其他程序修改：%1").arg(path))) {
    case FileChangedAnswer::Reload:
        reload_from_disk();
        return false;
    case FileChangedAnswer::Overwrite: {
        // What is on disk now becomes what the write replaces (and backs up).
        FileFingerprint now = FileFingerprint::stat(path);
        if (QFileInfo(path).isFile()) {
            try {
                now.setContent(readWholeFile(path));
            } catch (const std::exception&) {
                // The write that follows reports why the file cannot be used.
            }
        }
        m_diskState->fingerprint = now;
        // The user has seen the change and chose to write over it.
        m_notices->clearState(kFileChangedState);
        logging::info(QStringLiteral("覆盖其他程序修改过的文件：%1").arg(path));
        return true;
    }
    case FileChangedAnswer::Cancel:
        break;
    }
    logging::info(QStringLiteral("未写入其他程序修改过的文件：%1").arg(path));
    show_status(false);
    return false;
}

void WinGUI::reload_from_disk()
{
    if (!current_file)
        return;
    const QString path = *current_file;
    try {
        open_phrase_file(path);
        logging::info(QStringLiteral("重新载入文件：%1，共 %2 条短语")
                          .arg(path, QString::number(phrases.size())));
        show_notice(QStringLiteral("已重新载入 %1").arg(path));
    } catch (const std::exception& failure) {
        const QString message = QStringLiteral("导入文件时出错：%1").arg(describeFailure(failure));
        report_command_failure(message);
    }
}

} // namespace tovalune
