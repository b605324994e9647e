/*
 * Turns YAML files into yaml-cpp nodes in a fixed order: existence, size on disk, reading, size of
 * the bytes, parsing. A failure in one of these steps leaves as a Failure whose text names the
 * path.
 */
#include "rime/rime_yaml.h"

#include "base/app_paths.h"
#include "base/atomic_file.h"
#include "base/failure.h"

#include <QFileInfo>

namespace tovalune::rime {

QString fromUtf8(const std::string& text)
{
    // The explicit length keeps a NUL inside the text from cutting it short.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void refuseTooLargeYaml(qint64 size, const QString& pathForMessages)
{
    // The limit itself passes: 4194304 bytes are accepted, one byte more is refused.
    if (size <= kMaxYamlBytes)
        return;
    throw Failure(QStringLiteral("%1 有 %2 MB，远大于 Rime 的配置文件，没有读取")
                      .arg(paths::shown(pathForMessages),
                           QString::number(double(size) / (1024 * 1024), 'f', 1)));
}

YAML::Node parseYaml(const QByteArray& bytes, const QString& pathForMessages)
{
    // Checked again on the bytes, since the file may have grown after loadYamlFile asked for its
    // size.
    refuseTooLargeYaml(bytes.size(), pathForMessages);
    try {
        return YAML::Load(bytes.toStdString());
    } catch (const YAML::Exception& failure) {
        // yaml-cpp counts from 0 and puts "yaml-cpp: error at line …" before its message;
        // the place is said as an editor shows it, the parser's own words after it.
        const QString detail = QString::fromStdString(failure.msg);
        const QString place = failure.mark.is_null() ? detail
                                                     : QStringLiteral("第 %1 行第 %2 列（%3）")
                                                           .arg(failure.mark.line + 1)
                                                           .arg(failure.mark.column + 1)
                                                           .arg(detail);
        throw Failure(
            QStringLiteral("%1 不是有效的 YAML：%2").arg(paths::shown(pathForMessages), place));
    }
}

YAML::Node loadYamlFile(const QString& path)
{
    if (!QFileInfo::exists(path))
        throw Failure(QStringLiteral("找不到 %1").arg(paths::shown(path)));
    refuseTooLargeYaml(QFileInfo(path).size(), path);
    QByteArray bytes;
    try {
        bytes = readWholeFile(path);
    } catch (const std::exception& failure) {
        throw Failure(
            QStringLiteral("无法读取 %1：%2").arg(paths::shown(path), describeFailure(failure)));
    }
    return parseYaml(bytes, path);
}

std::optional<QString> scalarText(const YAML::Node& node)
{
    // A key with nothing after it holds a null node, which is no scalar and gives nullopt as well.
    if (!node || !node.IsScalar())
        return std::nullopt;
    return fromUtf8(node.Scalar());
}

} // namespace tovalune::rime
