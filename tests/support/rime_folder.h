#pragma once

#include "rime/rime_install.h"
#include "support/temp_dir.h"

#include <QByteArray>
#include <QDir>
#include <QString>

namespace tovalune::testing {

// A Rime user folder and a shared data folder in a temporary folder, filled by the test
// with the files a deployment leaves: user.yaml and the compiled build/ files.
class RimeFolder {
public:
    RimeFolder()
    {
        QDir(dir.path(QString())).mkpath(QStringLiteral("user/build"));
        QDir(dir.path(QString())).mkpath(QStringLiteral("shared/build"));
    }

    rime::RimeInstall install() const
    {
        return {rime::FrontEnd::Fcitx5, dir.path(QStringLiteral("user")),
                dir.path(QStringLiteral("shared"))};
    }

    QString userFile(const QString& name) const { return dir.path(QStringLiteral("user/") + name); }
    QString write(const QString& nameInUserFolder, const QByteArray& bytes) const
    {
        return dir.write(QStringLiteral("user/") + nameInUserFolder, bytes);
    }
    QString writeShared(const QString& name, const QByteArray& bytes) const
    {
        return dir.write(QStringLiteral("shared/") + name, bytes);
    }

    void selectSchema(const QByteArray& schemaId) const
    {
        write(QStringLiteral("user.yaml"),
              "var:\n  last_build_time: 1700000000\n  previously_selected_schema: " + schemaId +
                  "\n");
    }

    void schemaList(const QByteArrayList& ids) const
    {
        QByteArray text = "schema_list:\n";
        for (const QByteArray& id : ids)
            text += "  - schema: " + id + "\n";
        write(QStringLiteral("build/default.yaml"), text);
    }

    // A compiled schema whose translators are `translators`, followed by `extra` YAML.
    void compiledSchema(const QByteArray& id, const QByteArray& name,
                        const QByteArrayList& translators, const QByteArray& extra = {}) const
    {
        write(QStringLiteral("build/%1.schema.yaml").arg(QString::fromUtf8(id)),
              schemaText(id, name, translators, extra));
    }

    static QByteArray schemaText(const QByteArray& id, const QByteArray& name,
                                 const QByteArrayList& translators, const QByteArray& extra = {})
    {
        QByteArray text =
            "schema:\n  schema_id: " + id + "\n  name: \"" + name + "\"\nengine:\n  translators:\n";
        for (const QByteArray& translator : translators)
            text += "    - " + translator + "\n";
        text += "translator:\n  dictionary: " + id + "\n";
        return text + extra;
    }

    // The settings of a translator loading custom_phrase.txt, as the patch writes them.
    static QByteArray customPhraseSettings(const QByteArray& ns = "custom_phrase",
                                           const QByteArray& userDict = "custom_phrase")
    {
        return ns + ":\n  dictionary: \"\"\n  user_dict: " + userDict +
               "\n  db_class: stabledb\n  enable_sentence: false\n  enable_completion: false\n";
    }

    TempDir dir;
};

} // namespace tovalune::testing
