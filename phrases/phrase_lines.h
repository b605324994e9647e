#pragma once

// `phrases`: the ordered list of phrase lines, stored as UTF-8 in one buffer so that a
// table of a million entries costs little more memory than its file. UTF-8 byte order
// is code point order, which is the order texts sort in. The lines stand in the buffer in
// their order with nothing between them, so a line's position is all that is kept of it
// (8 bytes a line) and a changed line moves the ones after it in place. Kept for the
// measured memory of a million entries (bench/README.md), where one QString per line
// costs several times the file.

#include <QByteArray>
#include <QString>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace tovalune {

class PhraseLines {
public:
    struct Span {
        qsizetype offset;
        qsizetype size;
    };

    PhraseLines() = default;
    PhraseLines(std::initializer_list<std::string_view> lines);
    // Takes over a buffer and the positions of the lines inside it.
    PhraseLines(QByteArray bytes, std::vector<Span> spans);
    // A copy shares the buffer until either side changes it.
    PhraseLines(const PhraseLines& other);
    PhraseLines& operator=(const PhraseLines& other);
    PhraseLines(PhraseLines&&) noexcept = default;
    PhraseLines& operator=(PhraseLines&&) noexcept = default;
    ~PhraseLines() = default;

    qsizetype size() const
    {
        return m_offsets.empty() ? 0 : static_cast<qsizetype>(m_offsets.size()) - 1;
    }
    // A number that changes with every change of the lines and is kept by a copy: what
    // was worked out from one content can be kept while the number stays.
    quint64 generation() const { return m_generation; }
    bool isEmpty() const { return size() == 0; }

    // A view that stays valid until the list is next changed.
    std::string_view operator[](qsizetype i) const
    {
        const qsizetype* offset = m_offsets.data() + i;
        return {m_bytes.constData() + offset[0], static_cast<std::size_t>(offset[1] - offset[0])};
    }
    QString toQString(qsizetype i) const;

    void append(std::string_view line);
    void replace(qsizetype i, std::string_view line);
    void removeAt(qsizetype i);
    void clear();

    // The `count` lines from `first`, in a buffer of their own.
    PhraseLines slice(qsizetype first, qsizetype count) const;
    // Puts `lines` where the `count` lines from `first` stood: what an undo step does.
    void replaceRange(qsizetype first, qsizetype count, const PhraseLines& lines);

    // Keeps the lines at `positions`, in that order. Used by every rebuild of the list,
    // which reports the same positions so that a pending edit can follow its entry.
    void keepOnly(const std::vector<qsizetype>& positions);

    std::vector<std::string> toStdStrings() const;

    friend bool operator==(const PhraseLines& a, const PhraseLines& b);

private:
    // Puts `size` bytes from `data` where the `count` lines from `first` stood, as
    // `lineCount` lines that end at `lineEnds` (counted from `data`). The lines after
    // them move in place.
    void splice(qsizetype first, qsizetype count, const char* data, qsizetype size,
                const qsizetype* lineEnds, qsizetype lineCount);
    void changed();

    QByteArray m_bytes;
    // Where each line starts, and after the last one where the bytes end: line i is
    // [m_offsets[i], m_offsets[i + 1]). Empty for a list without lines.
    std::vector<qsizetype> m_offsets;
    quint64 m_generation = 0;
};

// Where the line that stood at `oldPosition` stands after a rebuild that kept
// `positions` (old positions in their new order), or -1 when it was dropped.
qsizetype positionAfterRebuild(qsizetype oldPosition, const std::vector<qsizetype>& positions);

// The positions, in table order, of the first line of `table` equal to each of `lines`
// (lines not found give none): where lines a command added stand after the save's
// clean-up may have moved them. One pass over the table.
std::vector<qsizetype> positionsOfLines(const PhraseLines& table,
                                        const std::vector<std::string>& lines);

} // namespace tovalune
