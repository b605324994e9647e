#pragma once

// The Rime menu's commands: open a phrase table a deployed schema loads, make the selected
// schema load the current file (启用…), and deploy.

#include <QObject>
#include <QString>

namespace tovalune {

class CommandFeedback;
class PhraseDocument;
class RimeStatus;

class RimeCommands final : public QObject {
    Q_OBJECT
public:
    RimeCommands(RimeStatus* rime, PhraseDocument* document, CommandFeedback* feedback,
                 QObject* parent = nullptr);

    // Lists the phrase tables the deployed schemas load; the one picked is opened by
    // openRequested.
    void openRimePhraseTable();
    // Writes the schema's *.custom.yaml so that it loads the current file (after the
    // user saw the change and its backup), then deploys.
    void enableCurrentFileInSchema();
    void deploy();

Q_SIGNALS:
    // The table at `path` is to be read as 导入 reads it.
    void openRequested(const QString& path);

private:
    RimeStatus* m_rime;
    PhraseDocument* m_document;
    CommandFeedback* m_feedback;
};

} // namespace tovalune
