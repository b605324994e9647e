#pragma once

// The other direction of the Wubi table: the words (characters and phrases) that the
// installed table gives a code, so the editor can show what a code already types.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <string_view>
#include <vector>

namespace tovalune {

class WubiCodeWords {
public:
    WubiCodeWords() = default;

    // Every line "{text}\t{code}[\t{weight}...]" of a Rime dictionary file counts; lines
    // starting with '#' and lines without a TAB (the YAML header) do not. Throws
    // Failure when the bytes are not valid UTF-8.
    static WubiCodeWords parse(QByteArray bytes);

    // The words for exactly `code`, highest weight first, equal weights in file order
    // (the order Rime shows a dictionary sorted by weight).
    QStringList wordsFor(std::string_view code) const;
    // The first of them as UTF-8, valid while this table lives; empty when there is none.
    // Asked for every line of a table checked, so it makes no strings.
    std::string_view firstWordFor(std::string_view code) const;

    qsizetype size() const { return static_cast<qsizetype>(m_entries.size()); }

private:
    struct Entry {
        // The code's first eight bytes: most comparisons of the sort and the look-up
        // need not read the file's bytes, which lie all over it.
        quint64 key;
        qsizetype codeOffset;
        qsizetype textOffset;
        int codeSize;
        int textSize;
        qint64 weight;
    };
    std::string_view code(const Entry& e) const;
    // The order of codes (not the alphabet's): by key, length, then bytes.
    bool codeBefore(const Entry& e, quint64 key, std::string_view code) const;
    bool codeAfter(const Entry& e, quint64 key, std::string_view code) const;

    QByteArray m_bytes;
    // Sorted by code, then as wordsFor gives them.
    std::vector<Entry> m_entries;
};

} // namespace tovalune
