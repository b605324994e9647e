#pragma once

// The line under the code and weight boxes: what Rime will offer for the code in the
// code box once the entry is confirmed, what the Wubi table gives that code, and, on a
// line of their own, what in the code or weight will not work as expected. It follows
// the editor's boxes and the document's table and loaded entry; several changes in one
// event (a row loaded into three boxes) give one update.

#include "phrases/code_preview.h"
#include "wubi/code_words.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QBoxLayout;
class QLabel;
class QTimer;
class QWidget;

namespace tovalune {

class EditorPane;
class PhraseDocument;

class CodePreviewLine : public QObject {
    Q_OBJECT
public:
    // Makes the two labels as children of `parent`, out of any layout until place(). The
    // document and the editor outlive the line.
    CodePreviewLine(const PhraseDocument* document, const EditorPane* editor, QWidget* parent);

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
    // The selected schema's reverse-lookup key (empty for none): Rime offers nothing for
    // a code that starts with it. The Wubi-86 schema's until a schema is read.
    void setReverseLookupKey(const QString& key);
    const QString& reverseLookupKey() const { return m_reverseLookupKey; }
    // Whether Rime reads the open file at all; when it does not, the line promises no
    // candidates.
    void setRimeReadsFile(bool reads);

Q_SIGNALS:
    // At each update, before the line changes: the editor or the table has changed.
    void updating();

private:
    void update();

    const PhraseDocument* m_document;
    const EditorPane* m_editor;
    QLabel* m_preview = nullptr;
    QLabel* m_warnings = nullptr;
    QTimer* m_timer = nullptr;
    CodeLookup m_codeLookup;
    std::shared_ptr<const WubiCodeWords> m_words = std::make_shared<const WubiCodeWords>();
    std::optional<int> m_maxCodeLength;
    QString m_reverseLookupKey = kWubiReverseLookupKey.toString();
    bool m_rimeReadsFile = true;
};

} // namespace tovalune
