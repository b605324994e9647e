#pragma once

#include "support/temp_dir.h"

#include <QFile>
#include <QString>

namespace tovalune::testing {

// A small program standing in for a front end's deploy call: a shell script, started
// directly (its first line names the shell).
inline QString writeScript(const TempDir& dir, const QString& name, const QByteArray& body)
{
    const QString path = dir.write(name, "#!/bin/sh\n" + body);
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeUser);
    return path;
}

// Writes a new build time into "$1/user.yaml", as a finished deployment does.
inline const QByteArray kDeploysAtOnce =
    "printf 'var:\\n  last_build_time: %s\\n' \"$(date +%s)\" > \"$1/user.yaml\"\n";

} // namespace tovalune::testing
