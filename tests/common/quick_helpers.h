#pragma once

#include <QQuickItem>
#include <QQuickWindow>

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
