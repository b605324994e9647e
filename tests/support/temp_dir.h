/*
 * Gives a test a folder that is removed together with the object, and turns names relative to it
 * into full paths for writing files.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tovalune::testing {

// A fresh folder per test; nothing a test writes reaches the real home folder.
class TempDir {
public:
    TempDir() { EXPECT_TRUE(m_dir.isValid()); }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    QString write(const QString& name, const QByteArray& bytes) const
    {
        const QString filePath = path(name);
        QFile file(filePath);
        // Opening creates no parent folders, so a name with a subfolder needs that folder made
        // first.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << filePath.toStdString();
        file.write(bytes);
        return filePath;
    }

    static QByteArray read(const QString& filePath)
    {
        // Takes a full path, and a file that cannot be opened reads as empty.
        QFile file(filePath);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll();
    }

private:
    QTemporaryDir m_dir;
};

} // namespace tovalune::testing
