#pragma once

// Where the Rime of this machine keeps its files, and how its front end is asked to
// redeploy, decided the way each front end decides it.

#include "rime/rime_platform.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tovalune::rime {

enum class FrontEnd { None, Weasel, Squirrel, Fcitx5, Ibus };

struct RimeInstall {
    FrontEnd frontEnd = FrontEnd::None;
    // The user folder: custom_phrase.txt, user.yaml, *.custom.yaml and build/. It need
    // not exist yet.
    QString userFolder;
    // The shared data folder, whose build/ holds the schemas a front end ships compiled;
    // empty when unknown (Weasel not installed).
    QString sharedDataFolder;
};

// Windows: Weasel's RimeUserDir when set, else %USERPROFILE%\AppData\Roaming\Rime.
// macOS: Squirrel's ~/Library/Rime. Linux: the fcitx5-rime folder when it exists, else
// the ibus-rime one when it exists, else the folder of whichever of the two programs is
// installed (fcitx5 first).
RimeInstall locateRime(const RimePlatform& platform);

// The Rime user folder below a Windows user profile: `profile` joined with "AppData",
// "Roaming" and "Rime" by `separator`, without doubling a separator that ends `profile`.
// An empty profile gives a relative path, never one at the root.
QString rimeFolderInUserProfile(const QString& profile, QChar separator);

// The phrase file opened when no other is remembered. On Windows custom_phrase.txt in
// Weasel's RimeUserDir when set. Otherwise, on every system, with USERPROFILE set:
// %USERPROFILE%\AppData\Roaming\Rime\custom_phrase.txt (joined by '/' outside
// Windows). Without USERPROFILE: custom_phrase.txt in the user folder locateRime finds
// (on Windows without either, the one below the home folder).
QString defaultPhraseFile(const RimePlatform& platform);

// One argument of a session-bus call: a string, sent as is or wrapped in a variant.
struct BusArgument {
    QString text;
    bool asVariant = false;
    friend bool operator==(const BusArgument&, const BusArgument&) = default;
};

// A method call on the session bus, made by the program itself (DeployRunner).
struct BusCall {
    QString service;
    QString path;
    QString interface;
    QString method;
    QList<BusArgument> arguments;
    friend bool operator==(const BusCall&, const BusCall&) = default;
};

// A program and its arguments, started directly and never through a shell; or, for a
// front end that listens on the session bus, the call to make there (`program` empty).
struct DeployCommand {
    QString program;
    QStringList arguments;
    std::optional<BusCall> busCall = {};
};

// How to ask the front end to redeploy. Throws Failure with the reason a user reads
// after "部署失败：" when no front end is found.
DeployCommand deployCommand(const RimePlatform& platform, const RimeInstall& install);

} // namespace tovalune::rime
