/*
 * Serves the check panel's rows from a snapshot of the lines checked and the problems found in
 * them. setProblems swaps the whole snapshot inside one model reset, and data composes a cell's
 * text only when the view asks for it. A problem's row indexes both the lines and, when there are
 * any, the line numbers, so all of them must come from the same check.
 */
#include "app/check/phrase_problem_model.h"

#include "app/widgets/plain_tool_tip.h"
#include "base/unicode_text.h"

namespace tovalune {

PhraseProblemModel::PhraseProblemModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void PhraseProblemModel::setProblems(PhraseLines lines, PhraseProblems problems,
                                     CheckOptions options, std::vector<qsizetype> lineNumbers)
{
    beginResetModel();
    m_lines = std::move(lines);
    m_problems = std::move(problems);
    m_options = std::move(options);
    m_lineNumbers = std::move(lineNumbers);
    m_fixable = 0;
    // Counted once per reset, so that fixableCount need not go through the problems again.
    for (std::size_t i = 0; i < m_problems.size(); ++i)
        m_fixable += m_problems.hasFixAt(i) ? 1 : 0;
    endResetModel();
}

void PhraseProblemModel::clear()
{
    setProblems({}, {}, {}, {});
}

int PhraseProblemModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_problems.size());
}

int PhraseProblemModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString PhraseProblemModel::visibleLine(std::string_view line, qsizetype limit)
{
    if (line.ends_with('\n'))
        line.remove_suffix(1);
    // Only the beginning is decoded: a line of 50 MB shows as fast as any other. `limit`
    // code points take at most four bytes each.
    const std::size_t head =
        std::min<std::size_t>(line.size(), static_cast<std::size_t>(limit) * 4);
    // The cut may split a character, but the broken end is not drawn. With a limit of 200, 800
    // bytes are decoded; a split leaves at most 3 of them over, and the 797 or more before it hold
    // at least 200 code points of well-formed text.
    const QString decoded = text::fromUtf8(line.substr(0, head));
    QString shown;
    qsizetype i = 0;
    // Counts code points and not UTF-16 units, so a surrogate pair counts once and is never cut in
    // half.
    for (qsizetype codePoints = 0; i < decoded.size() && codePoints < limit; ++codePoints) {
        const qsizetype start = i;
        const char32_t c = text::nextCodePoint(decoded, i);
        switch (c) {
        case U'\t':
            shown.append(u'⇥');
            break;
        case text::kParagraphSeparator:
            shown.append(u'↵');
            break;
        case 0xFEFF:
        case 0x200B:
        case 0x200C:
        case 0x200D:
        case 0x2060:
            shown.append(QStringLiteral("‹U+%1›").arg(QString::number(quint32(c), 16).toUpper()));
            break;
        default:
            shown.append(QStringView(decoded).sliced(start, i - start));
        }
    }
    // Text can be left over in two ways. 1000 ASCII bytes leave 600 decoded characters undrawn;
    // 201 characters of four bytes are drawn up to the end of the 800 decoded bytes, and only the
    // comparison with the line's size shows that one is missing.
    if (i < decoded.size() || head < line.size())
        shown.append(u'…');
    return shown;
}

QVariant PhraseProblemModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const PhraseProblem problem = m_problems[static_cast<std::size_t>(index.row())];
    const std::string_view line = m_lines[problem.row];
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case LineNumber:
            return m_lineNumbers.empty() ? problem.row + 1
                                         : m_lineNumbers[static_cast<std::size_t>(problem.row)];
        case LineText:
            return visibleLine(line);
        case Problem:
            return describeProblem(problem, m_options, m_lineNumbers);
        case RimeReading:
            return describeRimeReading(problem);
        case Fix:
            if (problem.fix)
                return describeFix(problem);
            // Nothing to fix in the line: the setting keeps every text of a code.
            return problem.has(ProblemKind::MergedOnCode) ? QStringLiteral("勾选 保留同码多词")
                                                          : QStringLiteral("—");
        default:
            return {};
        }
    }
    if (role == Qt::ToolTipRole) {
        switch (index.column()) {
        case LineText:
            // The tool tip decodes the line again with its own limit, so it does not depend on
            // where the cell was cut.
            return plainToolTip(visibleLine(line, kToolTipLength));
        case Problem:
            return plainToolTip(describeProblem(problem, m_options, m_lineNumbers));
        case Fix:
            return problem.fix ? plainToolTip(QStringLiteral("改为：") +
                                              visibleLine(*problem.fix, kToolTipLength))
                               : plainToolTip(QStringLiteral("没有可以自动进行的修复"));
        default:
            return {};
        }
    }
    if (role == Qt::TextAlignmentRole && index.column() == LineNumber)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant PhraseProblemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case LineNumber:
        return QStringLiteral("行");
    case LineText:
        return QStringLiteral("内容");
    case Problem:
        return QStringLiteral("问题");
    case RimeReading:
        return QStringLiteral("Rime 的处理");
    case Fix:
        return QStringLiteral("修复");
    default:
        return {};
    }
}

} // namespace tovalune
