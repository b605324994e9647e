#include "base/failure.h"
#include "rime/rime_yaml.h"
#include "support/print_qstring.h"

#include <gtest/gtest.h>

using tovalune::Failure;

// A YAML file Rime cannot read is named with the line and column where reading stopped,
// counted as an editor counts them.
TEST(RimeYaml, AFileThatIsNotYamlSaysWhereReadingStopped)
{
    const struct {
        const char* name;
        QByteArray bytes;
        const char* expected;
    } cases[] = {
        {"an unclosed list", "var: [unclosed\n",
         "x.yaml 不是有效的 YAML：第 2 行第 1 列（end of sequence flow not found）"},
        {"a map value in the wrong place", "patch:\n  a: b: c\n",
         "x.yaml 不是有效的 YAML：第 2 行第 7 列（illegal map value）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            tovalune::rime::parseYaml(c.bytes, QStringLiteral("x.yaml"));
            ADD_FAILURE() << "read as YAML";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.description(), QString::fromUtf8(c.expected));
        }
    }
}
