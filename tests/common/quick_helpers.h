#pragma once

#include <QAbstractItemModel>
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

/// Brings the row of the list view named @p listName whose @p role holds @p value into view (a list
/// view builds only the rows near its view) and answers the visible item named @p rowName.
inline QQuickItem *showListRow(QQuickWindow *window, const QString &listName, const QByteArray &role,
                               const QVariant &value, const QString &rowName) {
    QQuickItem *list = findVisibleItem(window, listName);
    const auto *model = list ? list->property("model").value<QAbstractItemModel *>() : nullptr;
    if (!model)
        return nullptr;
    const int roleId = model->roleNames().key(role, -1);
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->data(model->index(row, 0), roleId) != value)
            continue;
        constexpr int contain = 4; // ListView.Contain
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, row), Q_ARG(int, contain));
        QQuickItem *found = nullptr;
        return QTest::qWaitFor([&] { return (found = findVisibleItem(window, rowName)) != nullptr; }, 2000)
                   ? found
                   : nullptr;
    }
    return nullptr;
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
