/*
 * Answers the questions of rime::RimePlatform from plain fields, so that rules for one system can
 * be tested on another. A test fills the fields, and each query looks them up as they are at that
 * moment without changing them.
 */
#pragma once

#include "rime/rime_platform.h"

#include <QFileInfo>
#include <QString>

#include <map>
#include <set>
#include <tuple>

namespace tovalune::testing {

// A machine described by a test: its system, environment, registry, files and programs.
// With `realFiles`, files that exist on disk exist here too.
struct FakeRimePlatform final : rime::RimePlatform {
    rime::OperatingSystem system = rime::OperatingSystem::Linux;
    std::map<QString, QString> variables;
    // The view is part of the key: a value stored for Bits32 is not found through Native, so a
    // test must enter it for each view that should see it.
    std::map<std::tuple<QString, QString, rime::RegistryView>, QString> registry;
    std::set<QString> files;
    std::map<QString, QString> programs;
    QString home = QStringLiteral("/home/user");
    bool realFiles = false;

    rime::OperatingSystem operatingSystem() const override { return system; }
    std::optional<QString> environment(const QString& name) const override
    {
        const auto found = variables.find(name);
        if (found == variables.end())
            return std::nullopt;
        return found->second;
    }
    std::optional<QString> registryValue(const QString& key, const QString& name,
                                         rime::RegistryView view) const override
    {
        const auto found = registry.find({key, name, view});
        if (found == registry.end())
            return std::nullopt;
        return found->second;
    }
    bool exists(const QString& path) const override
    {
        return files.count(path) > 0 || (realFiles && QFileInfo::exists(path));
    }
    QString findProgram(const QString& name) const override
    {
        const auto found = programs.find(name);
        // An unknown program gives an empty path, where the lookups above give std::nullopt.
        return found == programs.end() ? QString() : found->second;
    }
    QString homeFolder() const override { return home; }
};

} // namespace tovalune::testing
