/*
 * Works out from Rime's compiled schemas which text tables of the user folder are loaded as user
 * dictionaries. One path walks the deployed schema list and collects the existing files of each
 * schema; the other takes the selected schema and tests a single file against it. Both find the
 * compiled file through the same lookup and pass its root node through the same extraction of
 * dictionary names. Nothing is cached, so each call reads the files again.
 */
#include "rime/schema_tables.h"

#include "base/app_paths.h"
#include "base/failure.h"
#include "base/unicode_text.h"
#include "rime/rime_user_state.h"
#include "rime/rime_yaml.h"

#include <QDir>
#include <QFileInfo>

namespace tovalune::rime {

namespace {

// The translators that read a user dictionary, and the dictionary classes whose file is
// a text table "{user_dict}.txt" (the others are databases of learnt words).
bool readsUserDictionary(const QString& component)
{
    return component == u"table_translator" || component == u"script_translator";
}

bool isTextTable(const QString& dbClass)
{
    return dbClass == u"stabledb" || dbClass == u"tabledb";
}

// The user_dict names of the text tables that a compiled schema's translators load, as
// Rime derives them: a translator "component@ns" reads its settings from `ns` (a bare
// component from "translator"), `user_dict` defaults to the language of `dictionary`,
// and `enable_user_dict: false` turns it off.
QStringList loadedUserDicts(const YAML::Node& schema)
{
    QStringList names;
    // The root is tested before it is indexed, because yaml-cpp throws when a scalar node is
    // indexed.
    if (!isMap(schema) || !isMap(schema["engine"]))
        return names;
    const YAML::Node translators = schema["engine"]["translators"];
    if (!isSequence(translators))
        return names;
    for (const YAML::Node& entry : translators) {
        const std::optional<QString> text = scalarText(entry);
        if (!text)
            continue;
        // Cut at the first '@': "table_translator@custom_phrase" gives the component
        // table_translator and the settings key custom_phrase, while a bare "table_translator"
        // reads from "translator".
        const qsizetype at = text->indexOf(u'@');
        const QString component = at < 0 ? *text : text->left(at);
        const QString ns = at < 0 ? QStringLiteral("translator") : text->mid(at + 1);
        if (!readsUserDictionary(component))
            continue;
        const YAML::Node settings = schema[text::toUtf8(ns)];
        if (!isMap(settings))
            continue;
        // A missing key becomes an empty text here and so leaves the dictionary on.
        if (scalarText(settings["enable_user_dict"]).value_or(QString()) == u"false")
            continue;
        // A missing db_class counts as userdb, which is no text table, so a translator has to name
        // stabledb or tabledb to get past this test.
        if (!isTextTable(scalarText(settings["db_class"]).value_or(QStringLiteral("userdb"))))
            continue;
        QString userDict = scalarText(settings["user_dict"]).value_or(QString());
        // The part before the first dot is kept: a dictionary "wubi86.extended" gives "wubi86". A
        // user_dict that is present but empty falls back in the same way as a missing one.
        if (userDict.isEmpty())
            userDict = scalarText(settings["dictionary"]).value_or(QString()).section(u'.', 0, 0);
        // Translators may share a dictionary; it is listed once, at its first place.
        if (!userDict.isEmpty() && !names.contains(userDict))
            names.append(userDict);
    }
    return names;
}

QString schemaName(const YAML::Node& schema, const QString& schemaId)
{
    if (isMap(schema) && isMap(schema["schema"])) {
        if (auto name = scalarText(schema["schema"]["name"]); name && !name->isEmpty())
            return *name;
    }
    return schemaId;
}

// The schema ids of the deployed schema list, in its order.
QStringList deployedSchemaList(const RimeInstall& install)
{
    const QString defaults =
        QDir(install.userFolder).filePath(QStringLiteral("build/default.yaml"));
    // Throws when the file is missing, so a user folder without a deployment is a failure, while a
    // file without a schema_list sequence gives an empty list.
    const YAML::Node root = loadYamlFile(defaults);
    QStringList ids;
    if (!isMap(root) || !isSequence(root["schema_list"]))
        return ids;
    for (const YAML::Node& item : root["schema_list"]) {
        if (isMap(item)) {
            if (auto id = scalarText(item["schema"]); id && !id->isEmpty())
                ids.append(*id);
        }
    }
    return ids;
}

} // namespace

QString phraseFileName(const QString& userDict)
{
    return userDict + QStringLiteral(".txt");
}

QString deployedSchemaFile(const RimeInstall& install, const QString& schemaId)
{
    const QString name = schemaId + QStringLiteral(".schema.yaml");
    const QString userBuild = QDir(install.userFolder).filePath(QStringLiteral("build/") + name);
    if (QFileInfo::exists(userBuild))
        return userBuild;
    // An empty folder has to be passed over: QDir takes an empty path as the current directory and
    // would search there.
    if (!install.sharedDataFolder.isEmpty()) {
        const QString sharedBuild =
            QDir(install.sharedDataFolder).filePath(QStringLiteral("build/") + name);
        if (QFileInfo::exists(sharedBuild))
            return sharedBuild;
    }
    throw Failure(
        QStringLiteral("方案 %1 尚未部署（找不到 %2）").arg(schemaId, paths::shown(userBuild)));
}

QStringList schemaCheckInputs(const RimeInstall& install, const QString& schemaId)
{
    // The paths are returned whether or not the files exist. A compiled schema that appears later
    // in the user's build folder takes precedence over the shared one, so its absence is part of
    // the answer too.
    const QString build = QStringLiteral("build/") + schemaId + QStringLiteral(".schema.yaml");
    const QDir userFolder(install.userFolder);
    QStringList inputs{userStateFile(install.userFolder),
                       userFolder.filePath(QStringLiteral("build/default.yaml")),
                       userFolder.filePath(build)};
    if (!install.sharedDataFolder.isEmpty())
        inputs.append(QDir(install.sharedDataFolder).filePath(build));
    return inputs;
}

std::vector<PhraseTable> deployedPhraseTables(const RimeInstall& install)
{
    std::vector<PhraseTable> tables;
    const QDir userFolder(install.userFolder);
    for (const QString& schemaId : deployedSchemaList(install)) {
        QString file;
        try {
            file = deployedSchemaFile(install, schemaId);
        } catch (const Failure&) {
            continue; // listed but never compiled: Rime cannot offer it either
        }
        // Stands outside the try on purpose: a schema that was never compiled is skipped, but one
        // that cannot be read or parsed ends the whole listing with its Failure.
        const YAML::Node schema = loadYamlFile(file);
        for (const QString& userDict : loadedUserDicts(schema)) {
            const QString fileName = phraseFileName(userDict);
            const QString path = userFolder.filePath(fileName);
            // A dictionary named by a schema may have no file yet. A file that two schemas load
            // appears once under each of them.
            if (QFileInfo::exists(path))
                tables.push_back({schemaId, schemaName(schema, schemaId), fileName, path});
        }
    }
    return tables;
}

SchemaCheck checkSelectedSchema(const RimeInstall& install, const QString& phraseFile)
{
    // Throws when user.yaml is missing, so the fallback to the schema list below applies to a file
    // that was read but names no schema.
    const UserState state = readUserState(install.userFolder);
    QString schemaId;
    if (state.selectedSchema) {
        schemaId = *state.selectedSchema;
    } else {
        // Rime starts with the first schema of the list until the user picks one.
        const QStringList list = deployedSchemaList(install);
        if (list.isEmpty())
            throw Failure(QStringLiteral("%1 中没有选定的方案")
                              .arg(paths::shown(userStateFile(install.userFolder))));
        schemaId = list.constFirst();
    }
    const YAML::Node schema = loadYamlFile(deployedSchemaFile(install, schemaId));
    const QFileInfo file(phraseFile);
    bool loads = false;
    // The name alone is compared, so the caller has to pass a file of the user folder.
    // completeBaseName drops just the last suffix: "a.b.txt" is looked up as "a.b", the reverse of
    // phraseFileName.
    if (file.suffix() == u"txt") {
        loads = loadedUserDicts(schema).contains(file.completeBaseName());
    }
    std::optional<int> maxCodeLength;
    const YAML::Node speller = schema["speller"];
    if (speller && speller.IsMap()) {
        const YAML::Node limit = speller["max_code_length"];
        int length = 0;
        // decode reports text that is no integer by returning false instead of throwing. Such
        // text, zero and negative numbers all leave the limit unset.
        if (limit && limit.IsScalar() && YAML::convert<int>::decode(limit, length) && length > 0)
            maxCodeLength = length;
    }
    QString reverseLookupKey;
    if (isMap(schema["reverse_lookup"]))
        reverseLookupKey = scalarText(schema["reverse_lookup"]["prefix"]).value_or(QString());
    return {schemaId, schemaName(schema, schemaId), loads, maxCodeLength, reverseLookupKey};
}

} // namespace tovalune::rime
