#pragma once

// The few facts about the machine that decide where Rime keeps its files and how its
// front end is asked to redeploy. Behind an interface, so that the Windows and macOS
// decisions are tested on any machine.

#include <QString>

#include <optional>

namespace tovalune::rime {

enum class OperatingSystem { Windows, MacOS, Linux };

// Which registry view a read uses: the program's own, or the 32- or 64-bit one. Weasel's
// installer writes its keys into the view of its own build.
enum class RegistryView { Native, Bits32, Bits64 };

class RimePlatform {
public:
    virtual ~RimePlatform() = default;

    virtual OperatingSystem operatingSystem() const = 0;
    // The value of an environment variable, or nothing when it is not set.
    virtual std::optional<QString> environment(const QString& name) const = 0;
    // A string value of the Windows registry ("HKEY_CURRENT_USER\\Software\\Rime\\Weasel",
    // "RimeUserDir"), or nothing when the key or the value is missing. Nothing elsewhere.
    virtual std::optional<QString> registryValue(const QString& key, const QString& name,
                                                 RegistryView view) const = 0;
    virtual bool exists(const QString& path) const = 0;
    // The absolute path of a program found on the search path, or an empty string.
    virtual QString findProgram(const QString& name) const = 0;
    virtual QString homeFolder() const = 0;
};

// The machine the program runs on.
class SystemRimePlatform final : public RimePlatform {
public:
    OperatingSystem operatingSystem() const override;
    std::optional<QString> environment(const QString& name) const override;
    std::optional<QString> registryValue(const QString& key, const QString& name,
                                         RegistryView view) const override;
    bool exists(const QString& path) const override;
    QString findProgram(const QString& name) const override;
    QString homeFolder() const override;
};

} // namespace tovalune::rime
