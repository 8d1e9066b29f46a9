#pragma once

#include "export.h"

#include <QString>

/// The text of a notice without Markdown's own marks, read by a Markdown parser (GitHub's dialect,
/// HTML shown as text, as the feed shows it): every character of the words, numbers, dates, codes
/// and addresses stays. Headings, emphasis, strike, code and quote marks, bullets and rules go;
/// each paragraph, line, list item, heading and table row is a line of its own; a table's cells
/// are separated by spaces; an ordered item keeps its number; a link and a picture keep their text;
/// entities are decoded. Ends are trimmed. This is the toast's body.
APP_EXPORT QString cleanMarkdown(const QString &text);

/// The same text on one line (every line break a single space): the followed list's preview.
APP_EXPORT QString markdownPreview(const QString &text);

/// A text with its selection, after a Markdown mark went in.
struct APP_EXPORT MarkedText {
    QString text;
    int selectionStart = 0;
    int selectionEnd = 0;
};

/// Puts the Markdown mark @p kind into @p text at the selection [@p start, @p end): "bold", "italic",
/// "strikethrough" and "code" enclose the selection; "link" and "image" make it the link's text and
/// select the address to type; "heading", "bullet", "numbered", "checkbox" and "quote" begin each
/// selected line; "rule" goes on a line of its own. An unknown kind changes nothing.
APP_EXPORT MarkedText insertMarkdownMark(const QString &text, int start, int end, const QString &kind);
