#pragma once

// wubi86.txt as the program holds it: read once at start-up and shared by the coding
// rules (the code of each character) and the code preview and the phrase check (the
// words of each code). Each takes the lines by its own rule: the coding rules trim a
// line before splitting it, the words follow Rime, which reads the text untrimmed.

#include "wubi/code_words.h"
#include "wubi/wubi_table.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace tovalune {

class WubiDictionary {
public:
    WubiDictionary() = default;

    // Reads the file and takes the code of each character from it. Throws Failure when
    // it cannot be read or is not UTF-8.
    static WubiDictionary read(const QString& path);

    const WubiTable& codes() const { return m_codes; }

    // Indexes the words of each code from the bytes read. The index sorts the whole
    // table, so start-up leaves it until the window is shown.
    void indexWords();
    // Empty until indexWords; kept alive by a worker that holds it.
    std::shared_ptr<const WubiCodeWords> words() const { return m_words; }

private:
    QByteArray m_bytes;
    WubiTable m_codes;
    std::shared_ptr<const WubiCodeWords> m_words = std::make_shared<const WubiCodeWords>();
};

} // namespace tovalune
