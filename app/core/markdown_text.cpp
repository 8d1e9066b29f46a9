/*
 * Turns a notice's Markdown into plain text, and puts Markdown marks into a text that is being
 * edited. For the first job md4c walks the UTF-8 source and calls back into a PlainText object,
 * which gathers the words and remembers the separator owed before the next ones; cleanMarkdown()
 * trims that result and markdownPreview() folds it onto one line. The second job,
 * insertMarkdownMark(), uses no parser: it works on QString positions and returns the new text
 * together with the selection that belongs to it.
 */
#include "markdown_text.h"

#include "json_fields.h"

#include <algorithm>

#include <QRegularExpression>

#include <md4c.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

/// Builds the plain text while the parser walks the notice. Text is written through write(), which
/// first puts down the separator that the blocks and cells before it asked for.
class PlainText {
public:
    // The callbacks are static because md4c takes plain function pointers; the object comes back
    // through the user pointer given to md_parse(). They return 0 to go on: any other value would
    // stop the parse, and cleanMarkdown() would then return the raw text.
    static int enterBlock(MD_BLOCKTYPE type, void *detail, void *self) {
        static_cast<PlainText *>(self)->enter(type, detail);
        return 0;
    }
    static int leaveBlock(MD_BLOCKTYPE type, void *, void *self) {
        static_cast<PlainText *>(self)->leave(type);
        return 0;
    }
    // Serves as both the enter and the leave callback. Spans write nothing, so emphasis marks and
    // a link's address (which md4c hands over as a span's detail) drop out, while the words inside
    // still arrive through text().
    static int span(MD_SPANTYPE, void *, void *) { return 0; }
    static int text(MD_TEXTTYPE type, const MD_CHAR *text, MD_SIZE size, void *self) {
        static_cast<PlainText *>(self)->add(type, std::string_view(text, size));
        return 0;
    }

    std::string out;

private:
    // The separator owed before the next text. It is one value and not a count, so several blocks
    // that end and begin together yield a single line end and no blank lines.
    enum class Gap { None, Space, Line };

    void enter(MD_BLOCKTYPE type, void *detail) {
        switch (type) {
        case MD_BLOCK_OL: {
            const auto *ol = static_cast<const MD_BLOCK_OL_DETAIL *>(detail);
            m_lists.push_back({true, ol->start, ol->mark_delimiter});
            break;
        }
        case MD_BLOCK_UL:
            m_lists.push_back({false, 0, 0});
            break;
        case MD_BLOCK_LI:
            lineBreak();
            // An ordered item keeps the number its author gave it; a bullet is only a mark.
            if (!m_lists.empty() && m_lists.back().ordered) {
                // The counter lives in the list's own stack entry, so a nested list does not
                // disturb the outer one. A list that starts at 3 with ")" writes "3) ", then "4)
                // ".
                List &list = m_lists.back();
                write(std::to_string(list.next++) + list.delimiter + ' ');
            }
            break;
        case MD_BLOCK_TH:
        case MD_BLOCK_TD:
            // The first cell follows the row's line break directly; later ones ask for a space.
            // The request is only remembered, so an empty cell in the middle adds no second space:
            // a, nothing, c gives "a c".
            if (m_cellsInRow++ > 0)
                space();
            break;
        case MD_BLOCK_TR:
            m_cellsInRow = 0;
            lineBreak();
            break;
        default: // paragraphs, headings, quotes, code, rules, tables: each begins a line
            lineBreak();
            break;
        }
        // md4c reports code spans and code blocks with the same text type; this counter is how
        // add() tells them apart. leave() must take back what is added here.
        m_inCode += type == MD_BLOCK_CODE;
    }

    void leave(MD_BLOCKTYPE type) {
        if (type == MD_BLOCK_OL || type == MD_BLOCK_UL) {
            if (!m_lists.empty())
                m_lists.pop_back();
        }
        m_inCode -= type == MD_BLOCK_CODE;
        // Cells are left out because a line break overrides a pending space, which would put each
        // cell on its own line.
        if (type != MD_BLOCK_TH && type != MD_BLOCK_TD && type != MD_BLOCK_DOC)
            lineBreak();
    }

    void add(MD_TEXTTYPE type, std::string_view text) {
        switch (type) {
        // A soft break, a mere line end inside a paragraph, is kept as a line end too.
        case MD_TEXT_BR:
        case MD_TEXT_SOFTBR:
            lineBreak();
            return;
        case MD_TEXT_NULLCHAR:
            write("\xEF\xBF\xBD"); // U+FFFD, as the parser's rules ask
            return;
        case MD_TEXT_ENTITY:
            write(decodeEntity(text));
            return;
        case MD_TEXT_CODE:
            if (m_inCode > 0) {
                // A code block's lines come with their line ends.
                for (size_t at = 0; at < text.size();) {
                    const size_t end = text.find('\n', at);
                    if (end == std::string_view::npos) {
                        write(text.substr(at));
                        break;
                    }
                    // In "a\n\nb" the second piece is empty: write() ignores it and the owed line
                    // break stays, so the outcome is "a\nb".
                    write(text.substr(at, end - at));
                    lineBreak();
                    at = end + 1;
                }
                return;
            }
            write(text);
            return;
        default: // normal text, HTML shown as text, math
            write(text);
            return;
        }
    }

    static std::string decodeEntity(std::string_view entity) {
        static const std::pair<std::string_view, std::string_view> named[] = {
            {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&nbsp;", " "}};
        for (const auto &[name, value] : named)
            if (entity == name)
                return std::string(value);
        // The shortest form with a digit, "&#1;", has four characters; the length check also
        // guards the reads at positions 1 and 2.
        if (entity.size() > 3 && entity[1] == '#') {
            const bool hex = entity[2] == 'x' || entity[2] == 'X';
            // Cuts the lead and the final ";" away: "&#x41;" has 6 characters, so 2 are taken from
            // position 3, "41" in hex, which is "A". "&#65;" takes 2 from position 2 and gives the
            // same letter.
            const QString digits =
                QString::fromLatin1(entity.substr(hex ? 3 : 2, entity.size() - (hex ? 4 : 3)));
            bool ok = false;
            const uint code = digits.toUInt(&ok, hex ? 16 : 10);
            // Zero, surrogates, values beyond Unicode and numbers too large for a uint all end as
            // U+FFFD.
            if (ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
                const char32_t c = code;
                return QString::fromUcs4(&c, 1).toStdString();
            }
            return "\xEF\xBF\xBD";
        }
        return std::string(entity); // an entity we do not name stays as it was written
    }

    void write(std::string_view text) {
        // Returns before the gap is used up, so an empty piece cannot swallow a separator meant
        // for the next words.
        if (text.empty())
            return;
        // A gap asked for before the first text is dropped, so the output never begins with a
        // separator.
        if (!out.empty()) {
            if (m_gap == Gap::Line)
                out += '\n';
            else if (m_gap == Gap::Space)
                out += ' ';
        }
        m_gap = Gap::None;
        out += text;
    }
    void lineBreak() { m_gap = Gap::Line; }
    // A line break outranks a space: lineBreak() overwrites whatever is owed, while a space is
    // noted only when nothing is.
    void space() {
        if (m_gap == Gap::None)
            m_gap = Gap::Space;
    }

    struct List {
        bool ordered;
        unsigned next;
        char delimiter;
    };
    std::vector<List> m_lists;
    Gap m_gap = Gap::None;
    int m_cellsInRow = 0;
    int m_inCode = 0;
};

} // namespace

QString cleanMarkdown(const QString &text) {
    // md4c's text pieces can point into this buffer, so it must live until md_parse() returns;
    // write() copies what it keeps.
    const QByteArray source = text.toUtf8();
    PlainText plain;
    MD_PARSER parser{};
    parser.abi_version = 0;
    // GitHub's dialect, with HTML shown as text: what the feed shows of the same notice.
    parser.flags = MD_DIALECT_GITHUB | MD_FLAG_NOHTML;
    parser.enter_block = &PlainText::enterBlock;
    parser.leave_block = &PlainText::leaveBlock;
    parser.enter_span = &PlainText::span;
    parser.leave_span = &PlainText::span;
    parser.text = &PlainText::text;
    if (md_parse(source.constData(), MD_SIZE(source.size()), &parser, &plain) != 0)
        return text.trimmed(); // the parser gave up (out of memory): the words as they came
    return QString::fromStdString(plain.out).trimmed();
}

QString markdownPreview(const QString &text) {
    const QString lines = cleanMarkdown(text);
    // Each line break, with the blanks around it, becomes one space; a direction a line sets ends
    // with the line, as it did on the notice's own lines.
    static const QRegularExpression breaks(QStringLiteral("[ \\t]*\\n[ \\t]*"));
    // Splitting comes before joining because each part needs its directions closed while the line
    // boundaries are still known.
    QStringList parts = lines.split(breaks);
    for (QString &part : parts)
        part = json::withBidiClosed(part);
    return parts.join(QLatin1Char(' '));
}

MarkedText insertMarkdownMark(const QString &text, int start, int end, const QString &kind) {
    // Positions outside the text are pulled to its ends and a reversed selection is turned round,
    // so the code below can rely on 0 <= start <= end <= size.
    start = std::clamp(start, 0, int(text.size()));
    end = std::clamp(end, 0, int(text.size()));
    if (end < start)
        std::swap(start, end);
    const QString selected = text.mid(start, end - start);
    // The selection moves by the opening mark's length and so still covers the same characters:
    // bold on "cd" in "ab cd" (3 to 5) gives "ab **cd**" with 5 to 7. An empty selection becomes a
    // cursor between the marks.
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
        // The 2 is the length of "](". A link on "here" in "see here" (start 4) puts the address
        // at 4 + 1 + 4 + 2 = 11.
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
    // Start 0 is handled apart because lastIndexOf() takes -1 as "from the last character" and
    // would find a later line.
    const int lineStart = start == 0 ? 0 : int(text.lastIndexOf(QLatin1Char('\n'), start - 1)) + 1;
    QString out = text.left(lineStart);
    int added = 0;
    // Bullets on all of "a\nb" (0 to 3): the first pass writes "- a\n", the second finds no
    // further line end and writes "- b". The start moves by one prefix, the end by both, giving 2
    // to 7.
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
