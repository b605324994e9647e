#pragma once

// The patch that makes a schema load a phrase file: a table translator reading the file
// as a fixed-order text table, written into the user's {schema}.custom.yaml beside what
// is already there.

#include "rime/rime_install.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace tovalune::rime {

// What the patch adds: the translator `table_translator@{translatorNamespace}` and, under
// that namespace, the settings that load `{userDict}.txt`.
struct PhrasePatch {
    QString translatorNamespace;
    QString userDict;
    // False when the schema already lists the translator and only its settings change.
    bool addTranslator = true;
};

struct MergedCustomFile {
    QByteArray text;
    // The old file had comments, which a rewrite drops.
    bool commentsLost = false;
};

// Merges the patch into the text of an existing {schema}.custom.yaml (empty when there
// is none): an existing translator list in the patch gets the translator appended, else
// the patch appends it with "engine/translators/+". Throws Failure "{path} 的结构无法合并：
// {detail}" when the file is not valid YAML or its patch has another shape.
MergedCustomFile mergePhrasePatch(const QByteArray& existing, const PhrasePatch& patch,
                                  const QString& pathForMessages);

// The patch for `phraseFile` and the selected schema's compiled config: the namespace
// "custom_phrase" unless the schema already uses it for another file.
PhrasePatch phrasePatchFor(const RimeInstall& install, const QString& schemaId,
                           const QString& phraseFile);

// Copies a file somewhere safe before it is replaced and returns the copy's path.
using BackupFunction = std::function<QString(const QString& path)>;

struct EnableResult {
    QString customFile;
    QString backupFile; // empty when there was no old file
    bool commentsLost = false;
};

// What enabling `phraseFile` would write, worked out without writing anything: the
// custom file, whether one is there already (and is backed up first), and its new text.
// Throws as enablePhraseFile does before it writes.
struct EnablePlan {
    QString customFile;
    bool replacesFile = false;
    MergedCustomFile merged;
};
EnablePlan planEnable(const RimeInstall& install, const QString& schemaId,
                      const QString& phraseFile);

// Writes the patch for `phraseFile` into {userFolder}/{schemaId}.custom.yaml: reads and
// merges the old file, backs it up, then replaces it atomically. Throws Failure with
// nothing written when any step before the replacement fails.
EnableResult enablePhraseFile(const RimeInstall& install, const QString& schemaId,
                              const QString& phraseFile, const BackupFunction& backup);

} // namespace tovalune::rime
