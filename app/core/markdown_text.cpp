#include "markdown_text.h"

#include <QRegularExpression>

QString cleanMarkdown(const QString &text) {
    static const QRegularExpression headings(QStringLiteral("#*\\s?"));
    static const QRegularExpression marks(
        QStringLiteral("\\*\\*|\\*|~~|`|---|\\$begin:math:display\\$.*?\\$end:math:display\\$\\$begin:math:"
                       "text\\$.*?\\$end:math:text\\$|<.*?>"));
    static const QRegularExpression quotes(QStringLiteral(">\\s?"));
    static const QRegularExpression lists(QStringLiteral("-\\s?|(\\d+\\.\\s)"));
    QString out = text;
    out.replace(QLatin1Char(' '), QStringLiteral("<!>"));
    out.remove(headings);
    out.replace(marks, QStringLiteral(" "));
    out.remove(quotes);
    out.remove(lists);
    return out.trimmed();
}
