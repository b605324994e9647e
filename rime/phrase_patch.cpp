/*
 * Works out and writes the patch that makes a Rime schema load a phrase file through a table
 * translator. enablePhraseFile gets everything from planEnable, which asks phrasePatchFor for a
 * namespace that fits the compiled schema and hands the old custom file to mergePhrasePatch. The
 * merge edits one YAML tree in place and emits it as new text. Nothing touches the disk until the
 * merge has succeeded; then the old file is backed up, and only after that replaced.
 */
#include "rime/phrase_patch.h"

#include "base/app_paths.h"
#include "base/atomic_file.h"
#include "base/failure.h"
#include "base/unicode_text.h"
#include "rime/rime_yaml.h"
#include "rime/schema_tables.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace tovalune::rime {

namespace {

// In a Rime patch a key ending in "/+" appends to the schema's list, while the plain
// "engine/translators" replaces the whole list.
const std::string kAppendTranslators = "engine/translators/+";

// Compares whole scalars, so "table_translator@custom_phrase2" doesn't count as
// "table_translator@custom_phrase"; entries that are maps or lists are passed over.
bool containsText(const YAML::Node& sequence, const std::string& text)
{
    for (const YAML::Node& item : sequence) {
        if (item.IsScalar() && item.Scalar() == text)
            return true;
    }
    return false;
}

// A line whose first non-blank character starts a comment, or a " #" after a value.
// yaml-cpp keeps no comments, so any of these is lost on a rewrite.
bool hasComments(const QByteArray& text)
{
    // Multiline mode lets ^ match at each line start. "a: 1 # x" matches, "a#b" doesn't, as YAML
    // starts a comment only after white space.
    static const QRegularExpression comment(QStringLiteral("(^|\\s)#"),
                                            QRegularExpression::MultilineOption);
    return comment.match(QString::fromUtf8(text)).hasMatch();
}

[[noreturn]] void structureFailure(const QString& path, const QString& detail)
{
    throw Failure(QStringLiteral("%1 的结构无法合并：%2").arg(paths::shown(path), detail));
}

// Appends the translator to the list the patch already replaces or extends, if any.
// Returns false when the patch has no such list.
bool appendToExistingList(YAML::Node& patchMap, const std::string& translator, const QString& path)
{
    // A yaml-cpp node is a handle on shared data: push_back on `list` changes the tree the caller
    // will emit, so nothing is stored back. Looking up a missing key gives an undefined node and
    // adds no key to the map.
    for (const std::string& key : {std::string("engine/translators"), kAppendTranslators}) {
        YAML::Node list = patchMap[key];
        if (!list)
            continue;
        if (!list.IsSequence())
            structureFailure(path, QStringLiteral("patch/%1 不是列表").arg(fromUtf8(key)));
        // Keeps a repeated enable from listing the translator twice; a list that already holds it
        // still counts as handled.
        if (!containsText(list, translator))
            list.push_back(translator);
        return true;
    }
    // The same list can also be written nested, as an `engine` map with `translators` inside it,
    // instead of one slash-joined key.
    YAML::Node engine = patchMap["engine"];
    if (!engine)
        return false;
    if (!engine.IsMap())
        structureFailure(path, QStringLiteral("patch/engine 不是映射"));
    YAML::Node list = engine["translators"];
    if (!list)
        return false;
    if (!list.IsSequence())
        structureFailure(path, QStringLiteral("patch/engine/translators 不是列表"));
    if (!containsText(list, translator))
        list.push_back(translator);
    return true;
}

} // namespace

MergedCustomFile mergePhrasePatch(const QByteArray& existing, const PhrasePatch& patch,
                                  const QString& pathForMessages)
{
    refuseTooLargeYaml(existing.size(), pathForMessages);
    // Empty text, as for a file that doesn't exist yet, loads as a null node and becomes an empty
    // map, so new and old files take the same path from here. Parse errors leave as a Failure that
    // names the file.
    YAML::Node root = [&] {
        try {
            const YAML::Node loaded = YAML::Load(existing.toStdString());
            return loaded.IsNull() ? YAML::Node(YAML::NodeType::Map) : loaded;
        } catch (const YAML::Exception& failure) {
            structureFailure(pathForMessages, QString::fromStdString(failure.what()));
        }
    }();
    if (!root.IsMap())
        structureFailure(pathForMessages, QStringLiteral("顶层不是映射"));
    // Assigning to a yaml-cpp node variable rewrites the node it refers to: a node that
    // is created is looked up afresh instead.
    if (!root["patch"] || root["patch"].IsNull())
        root["patch"] = YAML::Node(YAML::NodeType::Map);
    // Taken only after a missing or null `patch` has been replaced above, so it refers to the node
    // inside `root`, and edits through it reach the output.
    YAML::Node patchMap = root["patch"];
    if (!patchMap.IsMap())
        structureFailure(pathForMessages, QStringLiteral("patch 不是映射"));

    const std::string ns = text::toUtf8(patch.translatorNamespace);
    // With addTranslator false the lists stay untouched and only the settings below are written.
    if (patch.addTranslator) {
        const std::string translator = "table_translator@" + ns;
        if (!appendToExistingList(patchMap, translator, pathForMessages)) {
            // Reached when the patch has no translator list of its own. For the namespace
            // custom_phrase it adds the key "engine/translators/+" with the single entry
            // "table_translator@custom_phrase".
            YAML::Node list(YAML::NodeType::Sequence);
            list.push_back(translator);
            patchMap[kAppendTranslators] = list;
        }
    }

    // An existing settings map is kept: the five keys below are set or overwritten, and others the
    // user put there survive.
    if (!patchMap[ns] || patchMap[ns].IsNull())
        patchMap[ns] = YAML::Node(YAML::NodeType::Map);
    YAML::Node settings = patchMap[ns];
    if (!settings.IsMap())
        structureFailure(pathForMessages,
                         QStringLiteral("patch/%1 不是映射").arg(patch.translatorNamespace));
    // The file is a fixed table of whole phrases: no dictionary behind it, no sentences
    // made of its entries, no entries offered for a code's first keys.
    settings["dictionary"] = "";
    settings["user_dict"] = text::toUtf8(patch.userDict);
    settings["db_class"] = "stabledb";
    settings["enable_sentence"] = false;
    settings["enable_completion"] = false;

    YAML::Emitter out;
    // The whole tree is written anew, so the layout is the emitter's, not the user's. The emitter
    // records an error instead of throwing it, hence the check, and ends without a line break,
    // hence the one appended.
    out << root;
    if (!out.good())
        structureFailure(pathForMessages, QString::fromStdString(out.GetLastError()));
    QByteArray text(out.c_str(), static_cast<qsizetype>(out.size()));
    text.append('\n');
    return {text, hasComments(existing)};
}

PhrasePatch phrasePatchFor(const RimeInstall& install, const QString& schemaId,
                           const QString& phraseFile)
{
    // Only the last suffix goes: "my.words.txt" gives "my.words", the name to which Rime adds
    // ".txt" again.
    const QString userDict = QFileInfo(phraseFile).completeBaseName();
    PhrasePatch patch{QStringLiteral("custom_phrase"), userDict, true};
    YAML::Node schema;
    try {
        schema = loadYamlFile(deployedSchemaFile(install, schemaId));
    } catch (const Failure&) {
        return patch; // not deployed yet: nothing to clash with
    }
    // Each level is tested before the next is looked up, because yaml-cpp throws when a scalar is
    // indexed by key.
    const auto listed = [&schema](const std::string& translator) {
        return isMap(schema) && isMap(schema["engine"]) &&
               isSequence(schema["engine"]["translators"]) &&
               containsText(schema["engine"]["translators"], translator);
    };
    const auto usedForOtherFile = [&schema, &userDict](const std::string& ns) {
        if (!isMap(schema))
            return false;
        const YAML::Node settings = schema[ns];
        // A namespace without a user_dict is taken as free: the fallback equals this file's own
        // name, so the comparison finds no difference.
        return isMap(settings) && scalarText(settings["user_dict"]).value_or(userDict) != userDict;
    };
    // A schema that already loads another file through "custom_phrase" keeps it; this
    // file gets a namespace named after itself.
    if (usedForOtherFile("custom_phrase") && listed("table_translator@custom_phrase")) {
        // For "my-words.txt" the namespace becomes "my_words", while userDict stays "my-words",
        // since it must still match the file name. The replacement keeps characters such as "/"
        // out of the name, which Rime would read as a path in a patch key.
        QString own = userDict;
        own.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]")), QStringLiteral("_"));
        patch.translatorNamespace = own;
    }
    // Asked last, because the answer depends on which namespace was settled on above.
    patch.addTranslator = !listed("table_translator@" + text::toUtf8(patch.translatorNamespace));
    return patch;
}

EnablePlan planEnable(const RimeInstall& install, const QString& schemaId,
                      const QString& phraseFile)
{
    const PhrasePatch patch = phrasePatchFor(install, schemaId, phraseFile);
    EnablePlan plan;
    plan.customFile = QDir(install.userFolder).filePath(schemaId + QStringLiteral(".custom.yaml"));
    QByteArray existing;
    // Also tells enablePhraseFile whether there is something to back up.
    plan.replacesFile = QFileInfo::exists(plan.customFile);
    if (plan.replacesFile) {
        // Checked by the size on disk before reading, so an oversized file is never loaded;
        // mergePhrasePatch checks again because it can be called with any text.
        refuseTooLargeYaml(QFileInfo(plan.customFile).size(), plan.customFile);
        try {
            existing = readWholeFile(plan.customFile);
        } catch (const std::exception& failure) {
            throw Failure(QStringLiteral("无法读取 %1：%2")
                              .arg(paths::shown(plan.customFile), describeFailure(failure)));
        }
    }
    plan.merged = mergePhrasePatch(existing, patch, plan.customFile);
    return plan;
}

EnableResult enablePhraseFile(const RimeInstall& install, const QString& schemaId,
                              const QString& phraseFile, const BackupFunction& backup)
{
    // Planning comes first so that a file that can't be merged fails before a backup is made.
    const EnablePlan plan = planEnable(install, schemaId, phraseFile);
    EnableResult result;
    result.customFile = plan.customFile;
    if (plan.replacesFile) {
        try {
            // A backup that throws ends the call here, with the old file still in place. Without
            // an old file this is skipped and backupFile stays empty.
            result.backupFile = backup(result.customFile);
        } catch (const std::exception& failure) {
            throw Failure(QStringLiteral("无法备份 %1：%2")
                              .arg(paths::shown(result.customFile), describeFailure(failure)));
        }
    }
    result.commentsLost = plan.merged.commentsLost;
    // The user may not know this file exists: name it beside the reason.
    try {
        writeFileAtomically(result.customFile, plan.merged.text);
    } catch (const std::exception& failure) {
        throw Failure(QStringLiteral("无法写入 %1：%2")
                          .arg(paths::shown(result.customFile), describeFailure(failure)));
    }
    return result;
}

} // namespace tovalune::rime
