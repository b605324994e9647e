/*
 * Reads two entries below `var` in the user folder's user.yaml. Both readers share one parsing
 * path: the first lets a failure reach its caller, the second turns it into nullopt.
 */
#include "rime/rime_user_state.h"

#include "rime/rime_yaml.h"

#include <QDir>

namespace tovalune::rime {

QString userStateFile(const QString& userFolder)
{
    return QDir(userFolder).filePath(QStringLiteral("user.yaml"));
}

UserState readUserState(const QString& userFolder)
{
    const YAML::Node root = loadYamlFile(userStateFile(userFolder));
    UserState state;
    if (!isMap(root))
        return state;
    const YAML::Node var = root["var"];
    if (!isMap(var))
        return state;
    if (auto schema = scalarText(var["previously_selected_schema"]); schema && !schema->isEmpty())
        state.selectedSchema = schema;
    if (auto time = scalarText(var["last_build_time"])) {
        bool ok = false;
        const qint64 seconds = time->toLongLong(&ok);
        // Text that is no whole number, such as "12x", leaves the time unset instead of recording
        // 0.
        if (ok)
            state.lastBuildTime = seconds;
    }
    return state;
}

std::optional<qint64> peekLastBuildTime(const QString& userFolder)
{
    try {
        return readUserState(userFolder).lastBuildTime;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace tovalune::rime
