#include "app/widgets/plain_tool_tip.h"

namespace tovalune {

QString plainToolTip(QStringView text)
{
    bool cut = false;
    if (text.size() > kToolTipLength) {
        qsizetype end = kToolTipLength;
        if (text.at(end - 1).isHighSurrogate() && text.at(end).isLowSurrogate())
            --end;
        text = text.first(end);
        cut = true;
    }
    while (text.endsWith(u'\n') || text.endsWith(u'\r'))
        text.chop(1);
    QString escaped = text.toString().toHtmlEscaped();
    escaped.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const QChar separator : {QChar(QChar::ParagraphSeparator), QChar(QChar::LineSeparator),
                                  QChar(u'\n'), QChar(u'\r')})
        escaped.replace(separator, QStringLiteral("<br>"));
    if (cut)
        escaped += u'…';
    // The paragraph makes Qt take the tip as rich text even when nothing needed escaping,
    // and "pre" keeps runs of spaces, ideographic spaces and TABs as they are.
    return QStringLiteral("<p style='white-space:pre'>") + escaped + QStringLiteral("</p>");
}

} // namespace tovalune
