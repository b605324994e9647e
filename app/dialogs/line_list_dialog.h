#pragma once

// A non-modal list of lines of the phrase table, each with its number: the lines a notice
// speaks of. Double-clicking one (or Enter on it) asks the window to show that line.

#include <QDialog>

#include <vector>

class QLabel;
class QListView;
class QStringListModel;

namespace tovalune {

class LineListDialog : public QDialog {
    Q_OBJECT
public:
    LineListDialog(const QString& objectName, const QString& title, QWidget* parent);

    // `positions` are table rows (shown from 1); `texts` their lines as the list shows them.
    void setLines(const QString& intro, const std::vector<qsizetype>& positions,
                  const QStringList& texts);
    qsizetype lineCount() const { return static_cast<qsizetype>(m_positions.size()); }

Q_SIGNALS:
    void lineChosen(qsizetype position);

private:
    QLabel* m_intro = nullptr;
    QListView* m_view = nullptr;
    QStringListModel* m_model = nullptr;
    std::vector<qsizetype> m_positions;
};

} // namespace tovalune
