#pragma once

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleHints>
#include <QTest>

/// The first visible item named @p name below @p root in the item tree (popups included).
inline QQuickItem *findVisibleItem(QQuickItem *root, const QString &name) {
    if (!root)
        return nullptr;
    if (root->objectName() == name && root->isVisible())
        return root;
    const auto children = root->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findVisibleItem(child, name))
            return found;
    }
    return nullptr;
}

inline QQuickItem *findVisibleItem(QQuickWindow *window, const QString &name) {
    return findVisibleItem(window->contentItem(), name);
}

/// Every visible item named @p name below @p root.
inline int countVisibleItems(QQuickItem *root, const QString &name) {
    if (!root || !root->isVisible())
        return 0;
    int n = root->objectName() == name ? 1 : 0;
    for (QQuickItem *child : root->childItems())
        n += countVisibleItems(child, name);
    return n;
}

/// Clicks the middle of @p target as a user would: a pause first (two clicks close together would
/// be one double click), and a page that scrolls is scrolled to it first.
inline void clickItem(QQuickWindow *window, QQuickItem *target) {
    QVERIFY(target);
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 20);
    for (QQuickItem *p = target->parentItem(); p; p = p->parentItem()) {
        if (!p->inherits("QQuickFlickable") || p->inherits("QQuickListView"))
            continue;
        auto *content = p->property("contentItem").value<QQuickItem *>();
        const qreal y = target->mapToItem(content, QPointF()).y();
        const qreal top = p->property("contentY").toReal();
        if (y < top || y + target->height() > top + p->height()) {
            // Within the content's bounds: a flickable moving back into them takes the press.
            const qreal most = qMax<qreal>(0, p->property("contentHeight").toReal() - p->height());
            p->setProperty("contentY", qBound<qreal>(0, y - 20, most));
            QTest::qWait(50);
        }
    }
    QTest::mouseClick(window, Qt::LeftButton, {},
                      target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
}
