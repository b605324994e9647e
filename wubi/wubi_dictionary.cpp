#include "wubi/wubi_dictionary.h"

#include "base/atomic_file.h"

#include <utility>

namespace tovalune {

WubiDictionary WubiDictionary::read(const QString& path)
{
    WubiDictionary dictionary;
    QByteArray bytes = readWholeFile(path);
    dictionary.m_codes = parseWubiTable(bytes);
    dictionary.m_bytes = std::move(bytes);
    return dictionary;
}

void WubiDictionary::indexWords()
{
    // The words keep the bytes from here on; the codes are strings of their own.
    m_words =
        std::make_shared<const WubiCodeWords>(WubiCodeWords::parse(std::exchange(m_bytes, {})));
}

} // namespace tovalune
