#pragma once

#include "export.h"

#include <QString>

/// The toast text without Markdown marks (headings, emphasis, strike marks, code marks, rules,
/// quotes, list marks; line breaks are joined).
APP_EXPORT QString cleanMarkdown(const QString &text);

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
