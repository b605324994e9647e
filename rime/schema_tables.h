#pragma once

// Which phrase files the deployed schemas load. A deployed schema is the compiled
// build/{id}.schema.yaml: in the user folder's build/ when the user's files changed it,
// else among the schemas the front end ships compiled in its shared data.

#include "rime/rime_install.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tovalune::rime {

// One phrase file that a translator of a deployed schema loads.
struct PhraseTable {
    QString schemaId;
    QString schemaName; // schema/name, or the id when the schema has none
    QString fileName;   // "custom_phrase.txt"
    QString path;       // the file in the user folder
};

// The phrase files of every deployed schema of the schema list (build/default.yaml),
// in its order, files that exist only. Throws Failure when a compiled schema cannot be
// read or is not valid YAML.
std::vector<PhraseTable> deployedPhraseTables(const RimeInstall& install);

// The compiled file of one schema. Throws Failure when it is not deployed.
QString deployedSchemaFile(const RimeInstall& install, const QString& schemaId);

// The answer to "will Rime offer the phrases of this file?" for the selected schema.
struct SchemaCheck {
    QString schemaId;
    QString schemaName;
    bool loadsFile = false;
    // speller/max_code_length, where the schema sets it: codes longer than this are
    // never typed in full.
    std::optional<int> maxCodeLength;
    // reverse_lookup/prefix: codes starting with it are looked up in another dictionary.
    QString reverseLookupKey;
};

// Reads the selected schema from user.yaml (the first of the schema list when none was
// selected yet) and whether one of its translators loads `phraseFile`, a file in the
// user folder. Throws Failure when user.yaml or the schema cannot be read.
SchemaCheck checkSelectedSchema(const RimeInstall& install, const QString& phraseFile);

// The files whose content decides checkSelectedSchema's answer for `schemaId`: user.yaml,
// the deployed schema list and each place the compiled schema may be. While none of them changes
// (existence, size, time), the answer stays.
QStringList schemaCheckInputs(const RimeInstall& install, const QString& schemaId);

// The file name a translator's `user_dict` loads: "custom_phrase.txt" for
// "custom_phrase". Rime reads text tables from the user folder only.
QString phraseFileName(const QString& userDict);

} // namespace tovalune::rime
