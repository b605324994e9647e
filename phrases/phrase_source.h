#pragma once

// Phrases in other programs' files, read into one shape whatever the source: the entries
// of a Rime phrase table or dictionary, of the "code,order=text" custom-phrase format that
// several Chinese input methods and fcitx5's pinyin share, of a plain word list, of
// macOS's text replacements and of Microsoft Pinyin's and Wubi's user-defined phrase file.
// A reader of text is a plain function that reads a number of lines (or entries) from
// where the last call stopped, so a long source can be read in steps between events.

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <optional>

namespace tovalune {

enum class SourceFormat {
    RimeTable,
    CustomPhrase,
    WordList,
    TextReplacements,
    // Binary: read from the file's bytes, not from decoded text.
    MicrosoftPhrases,
};

// Every format, in the order a list offers them.
const QList<SourceFormat>& knownSourceFormats();

// The name the user sees.
QString sourceFormatName(SourceFormat format);

// What the source says of an entry, before it is compared with any table.
enum class SourceState {
    Usable,
    // A negative order: the other input method keeps it switched off.
    SwitchedOff,
    // A value starting with "#": computed when typed (a date, say).
    Computed,
    // A line that fits none of the format's shapes; `text` holds it as it stands.
    Unreadable,
};

// One entry a source brings in.
struct IncomingEntry {
    // The phrase; the lines of a multi-line phrase joined with LF.
    QString text;
    // The code as the source gives it; empty when the source gives none (a word list, a
    // dictionary line without one).
    QString code;
    // The "code,order=text" format's order.
    std::optional<int> order;
    // A Rime weight as the source writes it, or empty.
    QString weight;
    SourceState state = SourceState::Usable;
    // The line the entry starts on, counted from 1.
    qsizetype sourceLine = 0;
    // The source's codes are shortcuts typed on any keyboard (macOS's text replacements,
    // Microsoft's user-defined phrases): capitals are made small and only letters are a
    // code Rime types, unless the table already holds the entry as it stands.
    bool codeMustBeLetters = false;

    friend bool operator==(const IncomingEntry&, const IncomingEntry&) = default;
};

struct XmlReadState;

// Where a reader stopped, and what it must remember between calls.
struct ReadCursor {
    // Where the next line starts, and how many lines lie before it.
    qsizetype offset = 0;
    qsizetype linesRead = 0;
    bool done = false;
    // A Rime dictionary: its columns (from the header's "columns:") once its header is
    // read; -1 for a column it lacks.
    bool headerRead = false;
    int textColumn = 0;
    int codeColumn = 1;
    int weightColumn = 2;
    // A multi-line phrase of the "code,order=text" format that the budget ended in the
    // middle of: its entry (holding the entry line as its text) and its lines so far.
    std::optional<IncomingEntry> pending;
    QStringList pendingLines;
    // A reader of a whole document keeps its parser here between calls.
    std::shared_ptr<XmlReadState> xml;
    // Why reading stopped before the end, naming the place; the entries read before it
    // are still offered.
    QString problem;
};

// Reads at most `lineBudget` lines (a whole document's reader: entries) of `text` from
// `cursor`, so that no call takes long whatever the source, and appends their entries to
// `out`. Blank lines and comments give nothing.
using SourceReader = void (*)(QStringView text, ReadCursor& cursor, qsizetype lineBudget,
                              QList<IncomingEntry>& out);

// "text<TAB>code[<TAB>weight]" lines, '#' comments; a "*.dict.yaml" from its "..." line
// on, in the order its "columns:" give. A line of the text alone has no code.
void readRimeTable(QStringView text, ReadCursor& cursor, qsizetype lineBudget,
                   QList<IncomingEntry>& out);

// "code,order=text" lines; ';' and '#' comment lines; "code,order=" followed by the lines
// of a multi-line phrase up to the next entry line; a value in double quotes with the
// escapes \n, \" and a doubled backslash.
void readCustomPhrases(QStringView text, ReadCursor& cursor, qsizetype lineBudget,
                       QList<IncomingEntry>& out);

// One phrase per line, trimmed; no code.
void readWordList(QStringView text, ReadCursor& cursor, qsizetype lineBudget,
                  QList<IncomingEntry>& out);

// The reader of a text format; nothing for a binary one.
SourceReader readerFor(SourceFormat format);

// Reads the whole text of a text format in one go.
QList<IncomingEntry> readSource(QStringView text, SourceFormat format);

// The format the text's first entry lines fit, or nothing when they fit none.
std::optional<SourceFormat> guessSourceFormat(QStringView text);

} // namespace tovalune
