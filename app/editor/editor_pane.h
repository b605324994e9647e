#pragma once

// The editor of one entry: the text, code and weight boxes, the three format-mode
// buttons, the five coding buttons, 确认修改 and 清空编辑, the mark of the entry being
// changed, and the standard word code. It owns their mechanics (the weight auto-fill,
// the standard code, which format button is selected); the commands stay the window's,
// reached through the signals.
//
// A QObject rather than a widget: its rows sit in the window's right pane among the
// window's own buttons and the code preview, so it makes its widgets and the window
// places them, in the layout and the tab order they always had.

#include "wubi/wubi_table.h"

#include <QObject>
#include <QString>

#include <array>
#include <optional>

class QBoxLayout;
class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;

namespace tovalune {

class FieldLineEdit;
class PhraseTextBox;

// The names the coding rules go by on their buttons and in the 编码 menu, in the order
// of kCodingRules.
extern const std::array<const char16_t*, 5> kCodingRuleLabels;

class EditorPane : public QObject {
    Q_OBJECT
public:
    // Makes the widgets as children of `parent`; they stay out of any layout until the
    // place* calls put them in one.
    explicit EditorPane(QWidget* parent);

    // The three format buttons, side by side.
    void placeFormatButtons(QBoxLayout* row) const;
    // 确认修改 and 清空编辑.
    void placeEditButtons(QBoxLayout* row) const;
    // The code and weight boxes with their labels, the edit mark and the standard code,
    // then a stretch.
    void placeFields(QBoxLayout* row) const;
    // The five coding buttons, then a stretch.
    void placeCodingButtons(QBoxLayout* row) const;
    // The text box under its label, taking what height the column has to spare.
    void placeTextBox(QBoxLayout* column) const;

    // The boxes as they read: the text box's line breaks as LF and the joiners of a
    // stored text as U+2029 (PhraseTextBox::text), nothing trimmed.
    QString text() const;
    QString code() const;
    QString weight() const;
    // Shows a text as stored in the table, and the code and weight when given; a field
    // not given keeps what it holds.
    void setFields(const QString& storedText, const std::optional<QString>& code = std::nullopt,
                   const std::optional<QString>& weight = std::nullopt);
    void setCode(const QString& code);
    void setWeight(const QString& weight);
    // Empties the three boxes.
    void clear();

    // Fills in the default weight when the text and the code are given and the weight is
    // not (each trimmed). Runs by itself on a key release or a paste in the text or the
    // code box.
    void autoFillWeight();

    // The format mode in use, and the one the user clicked last (they differ until the
    // window applies the click).
    int formatMode() const { return m_formatMode; }
    int clickedFormatMode() const { return m_clickedFormatMode; }
    // Uses the mode last clicked.
    void applyClickedFormatMode() { m_formatMode = m_clickedFormatMode; }
    // A mode read from the settings: its button is selected, or none for a mode outside
    // 1 to 3, which is used as it is. No formatModeClicked follows.
    void setFormatMode(int mode);

    // "正在修改第 N 条" while the entry at `row` is loaded for change, and 确认修改's tool
    // tip naming it (`rowText` as the list shows it); with no row, 确认修改 adds.
    void showEditedRow(std::optional<qsizetype> row, const QString& rowText = {});

    // The codes the standard word code is made from.
    void setWubiTable(const WubiTable& table) { m_wubiTable = table; }

Q_SIGNALS:
    // Every click on a format button, also on the one already selected.
    void formatModeClicked(int mode);
    // The coding button of kCodingRules[index] was clicked.
    void codingRuleRequested(int index);
    void confirmClicked();
    void clearClicked();
    // One of the three boxes changed.
    void fieldsChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateStandardCode();

    PhraseTextBox* m_textBox = nullptr;
    QLabel* m_textLabel = nullptr;
    FieldLineEdit* m_codeBox = nullptr;
    FieldLineEdit* m_weightBox = nullptr;
    QLabel* m_codeLabel = nullptr;
    QLabel* m_weightLabel = nullptr;
    QLabel* m_editIndicator = nullptr;
    QPushButton* m_confirmButton = nullptr;
    QPushButton* m_clearButton = nullptr;
    QPushButton* m_standardCodeButton = nullptr;
    std::array<QPushButton*, 5> m_codingButtons = {};
    QButtonGroup* m_formatButtons = nullptr;
    std::array<QRadioButton*, 3> m_formatRadios = {};

    int m_formatMode = 1;
    int m_clickedFormatMode = 1;
    WubiTable m_wubiTable;
    QString m_standardCode;
};

} // namespace tovalune
