#pragma once

#include "export.h"

#include <QString>

/// The toast text without Markdown marks (headings, emphasis, strike marks, code marks, rules,
/// quotes, list marks; line breaks are joined).
APP_EXPORT QString cleanMarkdown(const QString &text);
