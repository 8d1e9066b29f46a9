/*
 * Keeps the open dialogs, sheets and snackbars as rows of one list model, and turns the closing of
 * a dialog or sheet into the result of the coroutine that opened it. Entries come in through
 * add(), which numbers them, and go out through close(), which finds them by that number, because
 * a row shifts when an earlier one is removed. close() stores a dialog's or sheet's result before
 * it queues the waiter, so the coroutine finds it on resuming. A snackbar's tap and its time-out
 * end in the same close().
 */
#include "overlay_service.h"

#include "core/json_fields.h"

#include <QJSEngine>
#include <QTimer>

/// Waits for one dialog's result. The waiter is resumed exactly once, from the event loop, by the
/// close of its own dialog: a signal awaited in a loop could be delivered twice to a waiter that
/// had already moved on.
struct OverlayService::DialogResult {
    OverlayService *service;
    int id;
    // True when close() already ran inside add(), from a slot of opened: the coroutine then goes
    // on without suspending, and no waiter is registered.
    bool await_ready() const noexcept { return service->m_dialogResults.contains(id); }
    void await_suspend(std::coroutine_handle<> waiter) { service->m_dialogWaiters.insert(id, waiter); }
    QVariant await_resume() { return service->m_dialogResults.take(id); }
};

OverlayService &OverlayService::global() {
    static OverlayService *service = new OverlayService();
    return *service;
}

OverlayService *OverlayService::create(QQmlEngine *, QJSEngine *) {
    // Without this the QML engine would take the singleton as its own and delete it at teardown,
    // while C++ still reaches it through global().
    QJSEngine::setObjectOwnership(&global(), QJSEngine::CppOwnership);
    return &global();
}

int OverlayService::add(Entry entry) {
    entry.id = m_nextId++;
    const int row = int(m_entries.size());
    beginInsertRows({}, row, row);
    m_entries.append(entry);
    endInsertRows();
    Q_EMIT countChanged();
    // The row is in the model before this signal, so a slot may close the overlay at once; the id
    // returned below can then belong to an entry already gone.
    Q_EMIT opened(entry.id, entry.kind, entry.name);
    return entry.id;
}

QCoro::Task<QVariant> OverlayService::dialog(const QString &name, const QVariantMap &properties) {
    Entry entry;
    entry.kind = QStringLiteral("dialog");
    entry.name = name;
    entry.properties = properties;
    const int id = add(entry);
    // It may already be closed, from a slot of opened.
    QVariant result = co_await DialogResult{this, id};
    co_return result;
}

QCoro::Task<QVariant> OverlayService::sheet(const QUrl &view, const QVariantMap &properties) {
    Entry entry;
    entry.kind = QStringLiteral("sheet");
    entry.name = view.fileName();
    entry.source = view;
    entry.properties = properties;
    const int id = add(entry);
    QVariant result = co_await DialogResult{this, id};
    co_return result;
}

void OverlayService::closeSheet(const QUrl &view, const QVariant &result) {
    for (const Entry &e : std::as_const(m_entries)) {
        if (e.kind == QLatin1String("sheet") && e.source == view) {
            // close() takes the entry out of the list being walked, so the loop must end here. Of
            // two sheets with the same view the older one closes.
            close(e.id, result);
            return;
        }
    }
}

bool OverlayService::sheetOpen(const QUrl &view) const {
    return std::any_of(m_entries.cbegin(), m_entries.cend(),
                       [&](const Entry &e) { return e.kind == QLatin1String("sheet") && e.source == view; });
}

void OverlayService::tapSnackbar(int id) {
    // Taken before close(), which would discard it, and run after, when the snackbar's row is
    // gone. A second tap finds neither action nor row, so nothing happens twice.
    const std::function<void()> action = m_snackbarActions.take(id);
    close(id);
    if (action)
        action();
}

int OverlayService::snackbar(const QString &title, const QString &message, const SnackbarStyle &style,
                             int durationMs) {
    return snackbar(title, message, style, durationMs, {});
}

int OverlayService::snackbar(const QString &title, const QString &message, const SnackbarStyle &style,
                             int durationMs, std::function<void()> onTap) {
    Entry entry;
    entry.kind = QStringLiteral("snackbar");
    entry.name = QStringLiteral("Snackbar");
    // A snackbar may tell what came from the network (a name, a server's words): no control in it
    // turns its letters around.
    entry.properties = {
        {QStringLiteral("title"), json::withoutBidiControls(title)},
        {QStringLiteral("message"), json::withoutBidiControls(message)},
        {QStringLiteral("background"), style.background},
        {QStringLiteral("textColor"), style.text},
        {QStringLiteral("icon"), style.icon},
        {QStringLiteral("border"), style.border},
        {QStringLiteral("tappable"), bool(onTap)},
    };
    entry.timer = new QTimer(this);
    entry.timer->setSingleShot(true);
    if (onTap)
        m_snackbarActions.insert(m_nextId, onTap); // the id add() gives it
    const int id = add(entry);
    // If a slot of opened closed the snackbar already, the timer still exists here, because
    // deleteLater() waits for the event loop.
    connect(entry.timer, &QTimer::timeout, this, [this, id] { close(id); });
    entry.timer->start(durationMs);
    return id;
}

void OverlayService::close(int id, const QVariant &result) {
    // An id that isn't open matches no row, and the call does nothing.
    for (qsizetype row = 0; row < m_entries.size(); ++row) {
        if (m_entries[row].id != id)
            continue;
        beginRemoveRows({}, int(row), int(row));
        const Entry entry = m_entries.takeAt(row);
        endRemoveRows();
        // close() may be running from this timer's own timeout, so the timer can't be deleted on
        // the spot.
        if (entry.timer)
            entry.timer->deleteLater();
        m_snackbarActions.remove(id); // gone without a tap: its action never runs
        if (entry.kind == QLatin1String("dialog") || entry.kind == QLatin1String("sheet")) {
            m_dialogResults.insert(id, result);
            // Resumed from the event loop, so the coroutine's next steps run after the signals
            // below and not in the middle of this call. With no waiter yet, await_ready() finds
            // the stored result.
            if (const std::coroutine_handle<> waiter = m_dialogWaiters.take(id))
                QMetaObject::invokeMethod(
                    this, [waiter] { waiter.resume(); }, Qt::QueuedConnection);
        }
        Q_EMIT countChanged();
        Q_EMIT closed(id, result);
        return;
    }
}

void OverlayService::closeTopmost() {
    // The newest entry of whichever kind: with a dialog open and a snackbar shown after it, the
    // snackbar goes first.
    if (!m_entries.isEmpty())
        close(m_entries.last().id);
}

bool OverlayService::dialogOpen() const {
    return std::any_of(m_entries.cbegin(), m_entries.cend(),
                       [](const Entry &e) { return e.kind == QLatin1String("dialog"); });
}

bool OverlayService::isDialogOpen(const QString &name, const QVariantMap &properties) const {
    return std::any_of(m_entries.cbegin(), m_entries.cend(), [&](const Entry &e) {
        return e.kind == QLatin1String("dialog") && e.name == name && e.properties == properties;
    });
}

QList<QVariantMap> OverlayService::entries() const {
    QList<QVariantMap> out;
    for (const auto &e : m_entries)
        out << QVariantMap{{QStringLiteral("id"), e.id},
                           {QStringLiteral("kind"), e.kind},
                           {QStringLiteral("name"), e.name},
                           {QStringLiteral("properties"), e.properties}};
    return out;
}

int OverlayService::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant OverlayService::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const Entry &e = m_entries[index.row()];
    switch (role) {
    case IdRole:
        return e.id;
    case KindRole:
        return e.kind;
    case SourceRole:
        // A dialog's file follows from its name, Confirm giving Confirm.qml in the dialogs folder;
        // a sheet brings its own URL and a snackbar has none.
        if (e.kind == QLatin1String("sheet"))
            return e.source;
        return e.kind == QLatin1String("dialog")
                   ? QUrl(QStringLiteral("qrc:/qt/qml/Ovu/widgets/dialogs/%1.qml").arg(e.name))
                   : QUrl();
    case PropertiesRole:
        return e.properties;
    default:
        return {};
    }
}

QHash<int, QByteArray> OverlayService::roleNames() const {
    return {
        {IdRole, "overlayId"}, {KindRole, "kind"}, {SourceRole, "source"}, {PropertiesRole, "properties"}};
}
