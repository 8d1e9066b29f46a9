#pragma once

// What a screen reader and a keyboard user meet: the visible items a user can act on, each with the
// name and role a screen reader announces, and the walk of the Tab key through them.

#include <QAccessible>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <functional>

namespace accessibility {

/// A short description of @p item for a failure message: its type and object name.
inline QString describe(QQuickItem *item) {
    QString text = QString::fromLatin1(item->metaObject()->className());
    if (!item->objectName().isEmpty())
        text += QLatin1Char('"') + item->objectName() + QLatin1Char('"');
    for (QQuickItem *p = item->parentItem(); p && text.size() < 200; p = p->parentItem())
        if (!p->objectName().isEmpty()) {
            text += QStringLiteral(" in ") + p->objectName();
            break;
        }
    return text;
}

/// Whether @p item takes a press, a key or text from the user.
inline bool isControl(QQuickItem *item) {
    return item->inherits("QQuickAbstractButton") || item->inherits("QQuickTextField") ||
           item->inherits("QQuickTextArea") || item->inherits("QQuickComboBox") ||
           item->inherits("QQuickSlider") || item->inherits("QQuickSpinBox");
}

/// What a screen reader lacks to announce @p item: empty when it has a name and a role, else a
/// line naming the item, its role and its name.
inline QString missingName(QQuickItem *item) {
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(item);
    QString name = iface ? iface->text(QAccessible::Name).trimmed() : QString();
    // A button names itself after its text once a screen reader is there (with a platform bridge);
    // without one, the text is what it would announce.
    if (name.isEmpty() && item->inherits("QQuickAbstractButton"))
        name = item->property("text").toString().trimmed();
    const QAccessible::Role role = iface ? iface->role() : QAccessible::NoRole;
    if (!name.isEmpty() && role != QAccessible::NoRole && role != QAccessible::Client)
        return {};
    return describe(item) + QStringLiteral(" role %1 name \"%2\"").arg(int(role)).arg(name);
}

/// Every visible, enabled control below @p root, and every row of a list, that a screen reader could
/// not announce: one line each. A control inside another control (a delete button inside a row)
/// counts on its own.
inline void unnamedControls(QQuickItem *root, QStringList &found) {
    if (!root || !root->isVisible() || root->opacity() <= 0.0)
        return;
    // A control that only shows what its row announces is left out of the tree on purpose.
    const bool ignored =
        QQmlProperty::read(root, QStringLiteral("Accessible.ignored"), qmlContext(root)).toBool();
    if (root->isEnabled() && isControl(root) && !ignored) {
        if (const QString missing = missingName(root); !missing.isEmpty())
            found << missing;
    }
    // (A tab bar's or a swipe view's own list holds their buttons and pages, not rows.)
    if (root->inherits("QQuickItemView") &&
        !(root->parentItem() && root->parentItem()->inherits("QQuickContainer"))) {
        auto *content = root->property("contentItem").value<QQuickItem *>();
        const auto header = root->property("headerItem").value<QQuickItem *>();
        const auto footer = root->property("footerItem").value<QQuickItem *>();
        for (QQuickItem *row : content ? content->childItems() : QList<QQuickItem *>()) {
            // Rows are the list's own components; plain items are its header, footer or highlight.
            const QByteArray type = row->metaObject()->className();
            if (!row->isVisible() || row->height() <= 0 || row == header || row == footer ||
                !type.contains("_QML"))
                continue;
            // A row left out of the tree on purpose (a section's end) is not announced; what it
            // holds is still checked below.
            if (QQmlProperty::read(row, QStringLiteral("Accessible.ignored"), qmlContext(row)).toBool())
                continue;
            if (const QString missing = missingName(row); !missing.isEmpty())
                found << QStringLiteral("row ") + missing;
        }
    }
    for (QQuickItem *child : root->childItems())
        unnamedControls(child, found);
}

inline QStringList unnamedControls(QQuickWindow *window) {
    // As when a screen reader starts: every control made so far takes its accessible name and role
    // (without a platform bridge, those made later would not).
    QAccessible::setActive(true);
    QStringList found;
    QQuickItem *root = window->contentItem();
    // The overlay of popups and dialogs sits beside the content.
    while (root->parentItem())
        root = root->parentItem();
    unnamedControls(root, found);
    return found;
}

/// Presses Tab (Shift+Tab with @p backwards) until @p reached holds for the focused item; answers
/// whether it did within @p most presses.
inline bool tabUntil(QQuickWindow *window, const std::function<bool(QQuickItem *)> &reached, int most = 80,
                     bool backwards = false) {
    for (int i = 0; i < most; ++i) {
        QTest::keyClick(window, Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
        QTest::qWait(10);
        if (QQuickItem *focused = window->activeFocusItem(); focused && reached(focused))
            return true;
    }
    return false;
}

/// The ring that shows the keyboard's place, when it is drawn around @p item.
inline bool showsFocusRing(QQuickItem *item) {
    for (QQuickItem *child : item->childItems())
        if (child->objectName() == QLatin1String("focusRing") && child->isVisible() && child->width() > 0)
            return true;
    return false;
}

} // namespace accessibility
