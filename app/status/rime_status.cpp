/*
 * Finds out whether the selected Rime schema loads the open phrase file, and runs deployments.
 * Reading or writing the followed document leads to checkDocument, which passes its path to
 * checkSchema and emits the result; the outcome also goes to the notices under one state key.
 * Deployments go through a single runner whose two signals come back here, and a success runs the
 * check again. Three things are kept between calls: the located installation, a flag for one more
 * deployment, and the last schema answer with the stamps of the files behind it.
 */
#include "app/status/rime_status.h"

#include "app/document/phrase_document.h"
#include "app/settings/app_settings.h"
#include "app/status/status_notices.h"
#include "base/app_logging.h"
#include "base/app_paths.h"
#include "base/failure.h"
#include "rime/deploy_runner.h"
#include "rime/rime_user_state.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace tovalune {

namespace {

const QString kRimeCheckState = QStringLiteral("rime_check");

} // namespace

RimeStatus::RimeStatus(std::shared_ptr<const rime::RimePlatform> platform,
                       std::chrono::milliseconds deployTimeLimit, StatusNotices* notices,
                       QObject* parent)
    : QObject(parent)
    , m_platform(std::move(platform))
    , m_notices(notices)
{
    m_deployRunner = new rime::DeployRunner(this);
    m_deployRunner->setTimeLimit(deployTimeLimit);
    connect(m_deployRunner, &rime::DeployRunner::succeeded, this, &RimeStatus::onDeploySucceeded);
    connect(m_deployRunner, &rime::DeployRunner::failed, this, &RimeStatus::onDeployFailed);

    // The schema check stays in view while deployment notices come and go beside it.
    m_notices->addStateAction(kRimeCheckState,
                              {QStringLiteral("启用…"), QStringLiteral("rime_enable_button"),
                               [this] { Q_EMIT enableRequested(); }});
    m_notices->addStateAction(kRimeCheckState, {QStringLiteral("打开 Rime 短语表…"),
                                                QStringLiteral("open_rime_table_button"),
                                                [this] { Q_EMIT openTableRequested(); }});
    m_notices->addStateAction(
        kRimeCheckState,
        {QStringLiteral("部署"), QStringLiteral("rime_deploy_button"), [this] { deploy(); }});
}

// Works through signals alone: nothing is checked until the document next reports a read or a
// write. Both pointers are kept without ownership, so the document and the settings must outlive
// this object's use of them.
void RimeStatus::follow(const PhraseDocument* document, const AppSettings* settings)
{
    m_document = document;
    connect(document, &PhraseDocument::tableRead, this, [this] {
        // A front end installed meanwhile shows at the next read.
        forgetInstall();
        checkDocument();
    });
    connect(document, &PhraseDocument::fileWritten, this, [this, settings] {
        // A write keeps the located installation, unlike a read. The check comes before the
        // deployment so that the status bar already speaks of the written file while the
        // deployment runs.
        checkDocument();
        if (settings->deployAfterSave())
            deploy();
    });
}

void RimeStatus::checkDocument()
{
    if (m_document)
        Q_EMIT schemaChecked(checkSchema(m_document->path()));
}

// The reference points into m_install, so forgetInstall() ends its life. The platform is
// dereferenced without a test, which is why deploy and checkSchema look at m_platform first.
const rime::RimeInstall& RimeStatus::install()
{
    if (!m_install)
        m_install = rime::locateRime(*m_platform);
    return *m_install;
}

void RimeStatus::deploy()
{
    if (m_deployRunner->isRunning()) {
        // What was saved meanwhile may have missed the running deployment.
        m_deployAgain = true;
        return;
    }
    // Locating Rime, building the command and starting the runner share one handler, so a failure
    // before the start is reported just as one from the runner is.
    try {
        if (!m_platform)
            throw Failure(QStringLiteral("没有找到 Rime 前端"));
        const rime::RimeInstall installed = install();
        const rime::DeployCommand command = rime::deployCommand(*m_platform, installed);
        m_notices->showNotice(QStringLiteral("正在部署…"));
        m_deployRunner->start(command, installed.userFolder);
    } catch (const std::exception& failure) {
        onDeployFailed(describeFailure(failure));
    }
}

// The flag is cleared before deploy() is called, so requests made during a run collapse into one:
// three saves while a deployment runs set it three times and cause one further deployment.
void RimeStatus::onDeploySucceeded(const QDateTime& buildTime)
{
    m_notices->showNotice(
        QStringLiteral("部署完成 %1").arg(buildTime.toString(QStringLiteral("HH:mm:ss"))));
    logging::info(QStringLiteral("部署完成"));
    // Before the deployment that may follow: the schema may load the file now.
    checkDocument();
    if (m_deployAgain) {
        m_deployAgain = false;
        deploy();
    }
}

void RimeStatus::onDeployFailed(const QString& reason)
{
    // A queued request is dropped with the failed run, so a failing deployment does not start
    // itself again; the next call to deploy() does.
    m_deployAgain = false;
    const QString message = QStringLiteral("部署失败：%1").arg(reason);
    m_notices->showNotice(message);
    logging::error(message);
}

RimeStatus::CheckResult RimeStatus::checkSchema(const std::optional<QString>& phraseFile)
{
    m_notices->clearState(kRimeCheckState);
    // Emptied before the first return, so that a check that ends early leaves no schema from an
    // earlier file to be enabled.
    m_schemaToEnable.clear();
    CheckResult result;
    if (!m_platform || !phraseFile)
        return result;
    try {
        const rime::RimeInstall installed = install();
        const QFileInfo file(*phraseFile);
        // Rime reads phrase tables from its user folder only; a file elsewhere is a copy.
        if (!paths::isSameFile(file.absolutePath(), installed.userFolder)) {
            // When the user folder does not exist there is nothing to compare with: no state is
            // shown and skipsFile stays false.
            if (QFileInfo(installed.userFolder).isDir()) {
                result.skipsFile = true;
                m_notices->setState(kRimeCheckState,
                                    QStringLiteral("Rime 不读取此文件（Rime 用户文件夹：%1）")
                                        .arg(paths::shown(installed.userFolder)),
                                    {QStringLiteral("open_rime_table_button")});
            }
            return result;
        }
        // Without the user state file the selected schema is unknown. The result therefore carries
        // no schema and does not claim that the file is skipped; the state offers a deployment
        // instead.
        if (!QFileInfo::exists(rime::userStateFile(installed.userFolder))) {
            m_notices->setState(kRimeCheckState, QStringLiteral("Rime 尚未在此文件夹部署过"),
                                {QStringLiteral("rime_deploy_button")});
            return result;
        }
        const rime::SchemaCheck check = checkedSchema(installed, *phraseFile);
        result.schema = check;
        // Taken before the return below, so the key is updated whether or not the schema loads the
        // file. The returns further up leave the key of an earlier check in place.
        m_reverseLookupKey = check.reverseLookupKey;
        if (check.loadsFile)
            return result;
        m_schemaToEnable = check.schemaId;
        result.skipsFile = true;
        QStringList actions;
        // Rime loads "{name}.txt" only: another file cannot be enabled.
        if (file.suffix() == u"txt")
            actions.append(QStringLiteral("rime_enable_button"));
        m_notices->setState(
            kRimeCheckState,
            QStringLiteral("当前方案 %1 没有加载 %2").arg(check.schemaName, file.fileName()),
            actions);
    } catch (const std::exception& failure) {
        // Reached when locating or checking throws. The state then has no buttons, and
        // m_schemaToEnable is still empty if the schema check was what failed.
        m_notices->setState(kRimeCheckState,
                            QStringLiteral("无法检查当前方案：%1").arg(describeFailure(failure)));
    }
    return result;
}

void RimeStatus::holdCheckUntilDeployed()
{
    // Setting the same text with no action list takes the buttons away, and because the text is
    // unchanged nothing is added to the history.
    m_notices->setState(kRimeCheckState, m_notices->stateText(kRimeCheckState));
}

rime::SchemaCheck RimeStatus::checkedSchema(const rime::RimeInstall& install,
                                            const QString& phraseFile)
{
    // The memo holds for the same file and folder while its inputs are as they were. An input that
    // was missing when stamped must still be missing: a file that has appeared since counts as a
    // change.
    if (m_schemaCheckMemo && m_schemaCheckMemo->phraseFile == phraseFile &&
        m_schemaCheckMemo->userFolder == install.userFolder &&
        std::all_of(m_schemaCheckMemo->inputs.begin(), m_schemaCheckMemo->inputs.end(),
                    [](const auto& input) {
                        const auto& [path, fingerprint] = input;
                        return fingerprint.exists() ? fingerprint.matches(path)
                                                    : !QFileInfo::exists(path);
                    }))
        return m_schemaCheckMemo->result;
    // Dropped before the new check, so that an exception from it cannot leave the outdated answer
    // behind.
    m_schemaCheckMemo.reset();
    // The files are known once user.yaml names the schema, so they are stamped after the
    // check: a deployment ends by writing them, and the check follows its end.
    const rime::SchemaCheck check = rime::checkSelectedSchema(install, phraseFile);
    std::vector<std::pair<QString, FileFingerprint>> inputs;
    for (const QString& path : rime::schemaCheckInputs(install, check.schemaId))
        inputs.emplace_back(path, FileFingerprint::stat(path));
    m_schemaCheckMemo = SchemaCheckMemo{phraseFile, install.userFolder, std::move(inputs), check};
    return check;
}

} // namespace tovalune
