#pragma once

// Reading Rime's YAML files with yaml-cpp, each failure turned into a text the user can
// act on. Used inside rime/ only: yaml-cpp stays out of the library's interface.

#include <QByteArray>
#include <QString>

#include <yaml-cpp/yaml.h>

#include <optional>

namespace tovalune::rime {

// The largest YAML file read. Rime's schemas, compiled or not, and their *.custom.yaml
// patches are tens of kilobytes; yaml-cpp needs seconds and hundreds of megabytes for a
// file of tens of megabytes, all of it on the window's thread.
inline constexpr qint64 kMaxYamlBytes = qint64(4) * 1024 * 1024;

// Parses a whole YAML document. Throws Failure "{path} 不是有效的 YAML：{detail}", or the
// failure of tooLargeYaml.
YAML::Node parseYaml(const QByteArray& bytes, const QString& pathForMessages);

// Throws Failure "{path} 有 {n} MB，……没有读取" when `size` is above kMaxYamlBytes.
void refuseTooLargeYaml(qint64 size, const QString& pathForMessages);

// Reads and parses a file. Throws Failure "找不到 {path}" when it is missing, "无法读取
// {path}：{error}" when it cannot be read, the size failure before reading a file that
// is too large, or the parse failure.
YAML::Node loadYamlFile(const QString& path);

// Whether `node` exists and is a map or a sequence. yaml-cpp throws when the type of a
// missing node is asked for.
inline bool isMap(const YAML::Node& node)
{
    return node && node.IsMap();
}
inline bool isSequence(const YAML::Node& node)
{
    return node && node.IsSequence();
}

// The scalar at `node` as text, or nothing when it is missing or not a scalar.
std::optional<QString> scalarText(const YAML::Node& node);

QString fromUtf8(const std::string& text);

} // namespace tovalune::rime
