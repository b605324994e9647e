#pragma once

// Rime as the window sees it: the Rime of this machine, located once; deployments, one
// at a time, with one more when a save came while one ran; and the status-bar state
// that tells whether the selected schema loads the open file, with its 启用…,
// 打开 Rime 短语表… and 部署 buttons. It follows the phrase document: the check runs
// again when a table is read or the file written, and a deployment follows each write
// when the user asked for one after every save.

#include "base/file_fingerprint.h"
#include "rime/rime_install.h"
#include "rime/rime_platform.h"
#include "rime/schema_tables.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QDateTime;

namespace tovalune {

namespace rime {
class DeployRunner;
}

class AppSettings;
class PhraseDocument;
class StatusNotices;

class RimeStatus : public QObject {
    Q_OBJECT
public:
    // Without a platform there is no Rime at all: no user folder, no front end. The state
    // and its buttons go into `notices`. Without a document nothing is followed.
    RimeStatus(std::shared_ptr<const rime::RimePlatform> platform,
               std::chrono::milliseconds deployTimeLimit, StatusNotices* notices,
               QObject* parent = nullptr);
    // Checks the document's file whenever it is read or written, and deploys after each
    // write when `settings` ask for it.
    void follow(const PhraseDocument* document, const AppSettings* settings);

    bool hasPlatform() const { return m_platform != nullptr; }
    // The Rime of this machine, located at the first call after forgetInstall() (a front
    // end installed meanwhile shows then). Needs a platform. Callers copy it: a dialog
    // they show may let a file be read, which forgets it.
    const rime::RimeInstall& install();
    void forgetInstall() { m_install.reset(); }

    // Asks the front end to deploy; while a deployment runs, one more follows it.
    void deploy();

    // What checkSchema found.
    struct CheckResult {
        // Rime does not read the file: the selected schema does not load it, or it lies
        // outside the user folder.
        bool skipsFile = false;
        // The selected schema's answer, when the check got that far.
        std::optional<rime::SchemaCheck> schema;
    };
    // Whether the selected schema loads `phraseFile`, shown in the status bar; only for a
    // file in the Rime user folder.
    CheckResult checkSchema(const std::optional<QString>& phraseFile);
    // The schema the last check found not loading the file; empty when there is none.
    const QString& schemaToEnable() const { return m_schemaToEnable; }
    // The selected schema's reverse-lookup key, once a check read it.
    const std::optional<QString>& reverseLookupKey() const { return m_reverseLookupKey; }
    // The check's text stays, without its buttons, until the deployment that follows
    // shows the file loaded.
    void holdCheckUntilDeployed();

Q_SIGNALS:
    void enableRequested();
    void openTableRequested();
    // A check of the document's file ended.
    void schemaChecked(const RimeStatus::CheckResult& result);

private:
    // The check of the followed document's file.
    void checkDocument();
    void onDeploySucceeded(const QDateTime& buildTime);
    void onDeployFailed(const QString& reason);
    // The selected schema's answer for `phraseFile`, read again only when a file the
    // answer came from has changed.
    rime::SchemaCheck checkedSchema(const rime::RimeInstall& install, const QString& phraseFile);

    std::shared_ptr<const rime::RimePlatform> m_platform;
    StatusNotices* m_notices = nullptr;
    const PhraseDocument* m_document = nullptr;
    rime::DeployRunner* m_deployRunner = nullptr;
    bool m_deployAgain = false;
    std::optional<rime::RimeInstall> m_install;
    QString m_schemaToEnable;
    std::optional<QString> m_reverseLookupKey;
    // The last schema check, kept while the files it read stay as they were: a check
    // after every save would otherwise parse the compiled schema again.
    struct SchemaCheckMemo {
        QString phraseFile;
        QString userFolder;
        std::vector<std::pair<QString, FileFingerprint>> inputs;
        rime::SchemaCheck result;
    };
    std::optional<SchemaCheckMemo> m_schemaCheckMemo;
};

} // namespace tovalune
