#pragma once

#include <QString>

#include <stdexcept>

namespace tovalune {

// A failure of a file or rule operation, carrying the description that the command
// reporting it puts after its own text ("保存文件时出错：{description}").
class Failure : public std::runtime_error {
public:
    explicit Failure(const QString& description)
        : std::runtime_error(description.toStdString())
        , m_description(description)
    {
    }

    const QString& description() const noexcept { return m_description; }

private:
    QString m_description;
};

// The description a command puts after its own text: ours, or a reason in the user's
// language for what the standard library threw ("内存不足" for a refused allocation), with
// the library's own words after it where they add anything.
QString describeFailure(const std::exception& failure);

} // namespace tovalune
