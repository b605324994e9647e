// Replays the inputs that the fuzz targets once broke, and their seed corpora, through
// the same property checks that the fuzz targets run.

#include "fuzz/properties.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

using namespace tovalune::fuzzing;

namespace {

const QString kSourceDir = QStringLiteral(TOVALUNE_SOURCE_DIR);

// Runs `target`'s check on every file of `folder`; returns how many there were.
int replayFolder(const Target& target, const QString& folder)
{
    int replayed = 0;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        SCOPED_TRACE(dir.filePath(name).toStdString());
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "cannot open the input";
            continue;
        }
        const QByteArray bytes = file.readAll();
        try {
            target.check(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                         static_cast<std::size_t>(bytes.size()));
        } catch (const PropertyViolation& violation) {
            ADD_FAILURE() << "property broken: " << violation.what;
        }
        ++replayed;
    }
    return replayed;
}

} // namespace

namespace tovalune::fuzzing {

void PrintTo(const Target& target, std::ostream* out)
{
    *out << target.name;
}

} // namespace tovalune::fuzzing

namespace {

class FuzzRegressions : public ::testing::TestWithParam<Target> {};

} // namespace

TEST_P(FuzzRegressions, StoredInputsKeepEveryProperty)
{
    const Target& target = GetParam();
    const QString name = QString::fromLatin1(target.name);
    replayFolder(target, kSourceDir + QStringLiteral("/tests/data/fuzz-regressions/") + name);
    // The seeds stand for the ordinary files, so they must pass as well; every target
    // has some, which keeps this test from passing on an empty folder.
    EXPECT_GT(replayFolder(target, kSourceDir + QStringLiteral("/fuzz/corpus/") + name), 0);
}

INSTANTIATE_TEST_SUITE_P(AllTargets, FuzzRegressions, ::testing::ValuesIn(allTargets()),
                         [](const ::testing::TestParamInfo<Target>& info) {
                             return std::string(info.param.name);
                         });
