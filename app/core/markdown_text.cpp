#include "markdown_text.h"

#include <algorithm>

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

MarkedText insertMarkdownMark(const QString &text, int start, int end, const QString &kind) {
    start = std::clamp(start, 0, int(text.size()));
    end = std::clamp(end, 0, int(text.size()));
    if (end < start)
        std::swap(start, end);
    const QString selected = text.mid(start, end - start);
    const auto enclose = [&](const QString &before, const QString &after) {
        return MarkedText{text.left(start) + before + selected + after + text.mid(end),
                          start + int(before.size()), end + int(before.size())};
    };
    if (kind == QLatin1String("bold"))
        return enclose(QStringLiteral("**"), QStringLiteral("**"));
    if (kind == QLatin1String("italic"))
        return enclose(QStringLiteral("*"), QStringLiteral("*"));
    if (kind == QLatin1String("strikethrough"))
        return enclose(QStringLiteral("~~"), QStringLiteral("~~"));
    if (kind == QLatin1String("code"))
        return enclose(QStringLiteral("```\n"), QStringLiteral("\n```"));
    if (kind == QLatin1String("link") || kind == QLatin1String("image")) {
        const QString open = kind == QLatin1String("image") ? QStringLiteral("![") : QStringLiteral("[");
        const QString address = QStringLiteral("https://");
        const QString out = text.left(start) + open + selected + QStringLiteral("](") + address +
                            QLatin1Char(')') + text.mid(end);
        const int addressAt = start + int(open.size() + selected.size()) + 2;
        return {out, addressAt, addressAt + int(address.size())};
    }
    if (kind == QLatin1String("rule")) {
        const QString before =
            start > 0 && text.at(start - 1) != QLatin1Char('\n') ? QStringLiteral("\n") : QString();
        const QString mark = before + QStringLiteral("---\n");
        const QString out = text.left(start) + mark + text.mid(end);
        return {out, start + int(mark.size()), start + int(mark.size())};
    }
    QString prefix;
    if (kind == QLatin1String("heading"))
        prefix = QStringLiteral("# ");
    else if (kind == QLatin1String("bullet"))
        prefix = QStringLiteral("- ");
    else if (kind == QLatin1String("numbered"))
        prefix = QStringLiteral("1. ");
    else if (kind == QLatin1String("checkbox"))
        prefix = QStringLiteral("- [ ] ");
    else if (kind == QLatin1String("quote"))
        prefix = QStringLiteral("> ");
    else
        return {text, start, end};
    // Each line the selection touches begins with the mark.
    const int last = end > start ? end - 1 : start; // the last selected character's line is the last
    const int lineStart = start == 0 ? 0 : int(text.lastIndexOf(QLatin1Char('\n'), start - 1)) + 1;
    QString out = text.left(lineStart);
    int added = 0;
    for (int at = lineStart;;) {
        out += prefix;
        added += int(prefix.size());
        const int lineEnd = int(text.indexOf(QLatin1Char('\n'), at));
        if (lineEnd < 0 || lineEnd >= last) {
            out += text.mid(at);
            break;
        }
        out += text.mid(at, lineEnd + 1 - at);
        at = lineEnd + 1;
    }
    return {out, start + int(prefix.size()), end + added};
}
