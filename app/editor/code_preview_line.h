#pragma once

// The line under the code and weight boxes: what Rime will offer for the code in the
// code box once the entry is confirmed, what the Wubi table gives that code, and, on a
// line of their own, what in the code or weight will not work as expected. Several
// changes in one event (a row loaded into three boxes) give one update, which asks the
// window for what it previews.

#include "phrases/code_preview.h"
#include "phrases/phrase_lines.h"
#include "wubi/code_words.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QBoxLayout;
class QLabel;
class QTimer;

namespace tovalune {

class CodePreviewLine : public QObject {
    Q_OBJECT
public:
    // What the line previews, as it stands at an update.
    struct Subject {
        const PhraseLines* table = nullptr;
        // The editor's boxes as they read, untrimmed.
        QString text;
        QString code;
        QString weight;
        // The entry being changed, while one is loaded; a position past the table's end
        // counts as none.
        std::optional<qsizetype> editedPosition;
        CleanupMode mode = CleanupMode::OnePerCode;
        // What a confirm makes of the trimmed text.
        std::function<QString(const QString&)> format;
    };
    using SubjectSource = std::function<Subject()>;

    // Makes the two labels as children of `parent`, out of any layout until place().
    CodePreviewLine(SubjectSource source, QWidget* parent);

    // The preview, then the warnings below it.
    void place(QBoxLayout* column) const;

    // An update once the event being handled is over.
    void schedule();

    // The words of each code in the Wubi table, once they are indexed.
    void setWubiWords(std::shared_ptr<const WubiCodeWords> words);
    // The longest code of the selected Rime schema, when it is known: longer codes are
    // warned about.
    void setMaxCodeLength(std::optional<int> length);
    std::optional<int> maxCodeLength() const { return m_maxCodeLength; }
    // Whether Rime reads the open file at all; when it does not, the line promises no
    // candidates.
    void setRimeReadsFile(bool reads);

Q_SIGNALS:
    // At each update, before the line changes: the editor or the table has changed.
    void updating();

private:
    void update();

    SubjectSource m_source;
    QLabel* m_preview = nullptr;
    QLabel* m_warnings = nullptr;
    QTimer* m_timer = nullptr;
    CodeLookup m_codeLookup;
    std::shared_ptr<const WubiCodeWords> m_words = std::make_shared<const WubiCodeWords>();
    std::optional<int> m_maxCodeLength;
    bool m_rimeReadsFile = true;
};

} // namespace tovalune
