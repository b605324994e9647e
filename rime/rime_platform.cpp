/*
 * Answers questions about the running machine through Qt. The operating system is settled at
 * compile time, while environment, registry, file and program lookups ask the system again at each
 * call. The class keeps no state, so its methods can be called in any order.
 */
#include "rime/rime_platform.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace tovalune::rime {

OperatingSystem SystemRimePlatform::operatingSystem() const
{
#if defined(Q_OS_WIN)
    return OperatingSystem::Windows;
#elif defined(Q_OS_MACOS)
    return OperatingSystem::MacOS;
#else
    // Whatever is neither Windows nor macOS lands here, so a BSD build answers Linux too.
    return OperatingSystem::Linux;
#endif
}

std::optional<QString> SystemRimePlatform::environment(const QString& name) const
{
    const QByteArray key = name.toLocal8Bit();
    // Tested apart from the value, so that a variable set to an empty text gives an empty string
    // and not nullopt.
    if (!qEnvironmentVariableIsSet(key.constData()))
        return std::nullopt;
    return qEnvironmentVariable(key.constData());
}

std::optional<QString> SystemRimePlatform::registryValue(const QString& key, const QString& name,
                                                         RegistryView view) const
{
#ifdef Q_OS_WIN
    QSettings::Format format = QSettings::NativeFormat;
    if (view == RegistryView::Bits32)
        format = QSettings::Registry32Format;
    else if (view == RegistryView::Bits64)
        format = QSettings::Registry64Format;
    const QSettings registry(key, format);
    const QVariant value = registry.value(name);
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
#else
    Q_UNUSED(key);
    Q_UNUSED(name);
    Q_UNUSED(view);
    return std::nullopt;
#endif
}

bool SystemRimePlatform::exists(const QString& path) const
{
    return QFileInfo::exists(path);
}

QString SystemRimePlatform::findProgram(const QString& name) const
{
    return QStandardPaths::findExecutable(name);
}

QString SystemRimePlatform::homeFolder() const
{
    return QDir::homePath();
}

} // namespace tovalune::rime
