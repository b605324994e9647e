#pragma once

// What Rime records in the user folder's user.yaml: the schema selected last and the
// time of the last deployment.

#include <QString>

#include <optional>

namespace tovalune::rime {

struct UserState {
    std::optional<QString> selectedSchema; // var/previously_selected_schema
    std::optional<qint64> lastBuildTime;   // var/last_build_time, seconds since the epoch
};

QString userStateFile(const QString& userFolder);

// Throws Failure when user.yaml is missing, unreadable or not valid YAML.
UserState readUserState(const QString& userFolder);

// The last build time, or nothing when user.yaml is missing, half-written or has none:
// while a deployment runs, Rime rewrites the file in place.
std::optional<qint64> peekLastBuildTime(const QString& userFolder);

} // namespace tovalune::rime
