#pragma once

// `phrases`: the ordered list of phrase lines, stored as UTF-8 in one buffer so that a
// table of a million entries costs little more memory than its file. UTF-8 byte order
// is code point order, which is the order texts sort in. Kept for the measured memory of
// a million entries: 2.68 x the file above the empty window (bench/README.md), where one
// QString per line costs several times that.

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
    // A copy shares the buffer until either side changes it; its positions are laid out
    // like those of a table just read.
    PhraseLines(const PhraseLines& other);
    PhraseLines& operator=(const PhraseLines& other);
    PhraseLines(PhraseLines&&) noexcept = default;
    PhraseLines& operator=(PhraseLines&&) noexcept = default;
    ~PhraseLines() = default;

    qsizetype size() const { return static_cast<qsizetype>(m_spans.size()); }
    // A number that changes with every change of the lines and is kept by a copy: what
    // was worked out from one content can be kept while the number stays.
    quint64 generation() const { return m_generation; }
    bool isEmpty() const { return m_spans.empty(); }

    // A view that stays valid until the list is next changed.
    std::string_view operator[](qsizetype i) const
    {
        const Span& span = m_spans[static_cast<std::size_t>(i)];
        return {m_bytes.constData() + span.offset, static_cast<std::size_t>(span.size)};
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
    void compactIfWasteful();

    QByteArray m_bytes;
    std::vector<Span> m_spans;
    qsizetype m_liveBytes = 0;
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
