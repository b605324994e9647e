#pragma once

// The commands of the editor: loading a row for change (double click, 编辑) or as a copy
// (复制), deleting a row, 确认修改, 清空编辑, the format mode, the five coding rules and
// 添加本条所有键码. They change the table through the document; the rows they act on come
// from the list's selection, and what they select and say goes out by their signals and
// the shared CommandFeedback.

#include "phrases/phrase_line.h"

#include <QObject>
#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovalune {

class AppSettings;
class CodePreviewLine;
class CommandFeedback;
class EditorPane;
class PhraseDocument;
class WubiDictionary;
struct CodingRule;

class EditCommands final : public QObject {
    Q_OBJECT
public:
    // `wubi` is the window's Wubi table, read once at start-up.
    EditCommands(PhraseDocument* document, EditorPane* editor, CodePreviewLine* preview,
                 const WubiDictionary* wubi, AppSettings* settings, CommandFeedback* feedback,
                 QObject* parent = nullptr);

    // A double click: the row's fields into the boxes, the row loaded for change.
    void loadRow(qsizetype row);
    // 编辑 and 复制: a well-formed entry's fields (the code too for 编辑); any other line
    // into the text box as stored, to be mended.
    void editRow(qsizetype row);
    void copyRow(qsizetype row);
    // Removed now, written with the next save.
    void deleteRow(qsizetype row);
    // Adds the boxes' entry, or replaces the entry loaded for change, and saves.
    void confirm();
    // Empties the boxes; no entry is loaded for change any more.
    void clearEditor();
    // The format button clicked last becomes the mode, stored in config.json.
    void changeFormatMode();

    // Fills the code box by a coding rule (and the default weight); nothing when the rule
    // cannot code the text, said in a message box.
    std::optional<QString> applyCodingRule(const CodingRule& rule);
    // One entry per coding rule that codes the text, added and saved as one step.
    void addAllCodes();

    // The text as the format mode in use stores it.
    QString formatText(const QString& text) const;

Q_SIGNALS:
    // A command picked a row of the list (and the gutter's too when asked).
    void rowSelected(qsizetype row, bool alsoGutter);
    // A command added entries at these positions: they are selected and shown.
    void rowsAdded(const std::vector<qsizetype>& positions);
    // For the count label: "修改成功", "添加成功", "添加了 N 种编码".
    void outcome(const QString& text);

private:
    // "正在修改第 N 条" while an entry is loaded for change; 确认修改 says which it
    // replaces.
    void showEditedRow();
    void fillEditorFromRow(qsizetype row, bool withCode);
    // After a change of the entry at `row`: its row is selected and shown.
    void showChanged(const std::string& line, qsizetype row);
    // After `lines` of `text` were added: their rows are selected, the status bar names
    // them.
    void showAdded(const QString& text, const std::vector<std::string>& lines);
    static QString emptyAfterFormattingMessage();
    // Where `line` stands in the table (its first place), -1 when nowhere; `likely` is
    // looked at first.
    qsizetype positionOf(std::string_view line, qsizetype likely) const;

    PhraseDocument* m_document;
    EditorPane* m_editor;
    CodePreviewLine* m_preview;
    const WubiDictionary* m_wubi;
    AppSettings* m_settings;
    CommandFeedback* m_feedback;
};

} // namespace tovalune
