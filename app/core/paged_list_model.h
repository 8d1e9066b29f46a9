#pragma once

#include "record_fields.h"

#include "export.h"
#include "logging.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

/// @brief What one page request produced: a page, the last page, an error, or nothing at all (the
/// list keeps waiting).
template <class T> struct PageResult {
    enum Kind { Page, LastPage, Failure, Nothing };
    Kind kind = Nothing;
    QList<std::shared_ptr<T>> items;
    int nextKey = 0;
    QString error;
    /// Runs when this answer lands in the list (after its entries were added), never for an answer
    /// the list drops as stale: what the answer says beside its entries (a total, a section's state)
    /// is written here.
    std::function<void()> onLanded;

    static PageResult page(QList<std::shared_ptr<T>> items, int nextKey) {
        return {Page, std::move(items), nextKey, {}, {}};
    }
    static PageResult lastPage(QList<std::shared_ptr<T>> items) {
        return {LastPage, std::move(items), 0, {}, {}};
    }
    static PageResult failure(QString error) { return {Failure, {}, 0, std::move(error), {}}; }
    static PageResult nothing() { return {}; }

    /// The usual rule: a page with at least @p pageSize entries continues at key + count; a shorter
    /// one ends the list.
    static PageResult fromFetched(QList<std::shared_ptr<T>> items, int pageKey, int pageSize) {
        const int count = int(items.size());
        return count >= pageSize ? page(std::move(items), pageKey + count) : lastPage(std::move(items));
    }
};

/// @brief The shared paged list: entries loaded page by page by page key (the number of entries
/// loaded so far, starting at 0), with the states the views show.
///
/// The item list is absent until the first page arrives and again after a refresh. A refresh drops
/// items, key and error and requests key 0 once a view has asked for pages; an answer to a request
/// made before the refresh is dropped, so a slow old page never lands in the new list.
class APP_EXPORT PagedListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Paged lists belong to the controllers")
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool loading READ isLoading NOTIFY statusChanged)
    Q_PROPERTY(QString error READ error NOTIFY statusChanged)
    Q_PROPERTY(bool hasItemList READ hasItemList NOTIFY statusChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Status {
        LoadingFirstPage, ///< no items yet, the first page is on its way (or not asked for yet)
        FirstPageError,   ///< the first page failed: the view shows its error indicator
        Empty,            ///< the first page came back empty and ended the list
        Ongoing,          ///< items shown; more pages may follow
        LoadingNextPage,  ///< items shown; the next page is on its way
        NextPageError,    ///< items shown; the next page failed: the last tile offers a retry
        Completed,        ///< every page is loaded
    };
    Q_ENUM(Status)

    enum Roles {
        ItemRole = Qt::UserRole + 1, ///< the record as a map of its JSON keys
        FirstFieldRole,              ///< then one role per field of the record, named by its JSON key
        /// A value of an entry and the entry below it, when the list has one (setNeighbourRole).
        NeighbourRole = Qt::UserRole + 0x400,
        /// Then the values made from an entry alone, in the order they were added (addDerivedRole).
        FirstDerivedRole = Qt::UserRole + 0x500,
    };

    explicit PagedListModel(QObject *parent = nullptr);

    /// Page number sent to the backend for a page key: ceiling(key / page size + 1).
    [[nodiscard]] static int pageNumber(int pageKey, int pageSize);

    [[nodiscard]] Status status() const;
    [[nodiscard]] bool isLoading() const { return m_requestInFlight; }
    [[nodiscard]] QString error() const { return m_error.value_or(QString()); }
    [[nodiscard]] bool hasError() const { return m_error.has_value(); }
    [[nodiscard]] bool hasItemList() const { return m_hasItemList; }
    [[nodiscard]] std::optional<int> nextPageKey() const { return m_nextKey; }
    [[nodiscard]] int count() const { return rowCount(); }

    bool canFetchMore(const QModelIndex &parent = {}) const override;
    void fetchMore(const QModelIndex &parent = {}) override;
    QHash<int, QByteArray> roleNames() const override;

    /// Asks for the next page when one is due (the view calls this near the end of the list).
    Q_INVOKABLE void loadNextPage() { fetchMore(); }
    /// Drops items, key and error and asks for the first page again (a pending refreshAfter is
    /// dropped: this is the refresh it waited for).
    Q_INVOKABLE void refresh();
    /// Asks for the first page again while the entries stay shown; when it lands it takes their
    /// place in one reset (a reload after a reconnect or a wake never blanks the list); an entry
    /// whose key comes again keeps its record, updated. If it fails the entries stay, with the
    /// error. A list without entries yet simply refreshes.
    void reload();
    /// Refreshes once @p pauseMs have passed without another call (a search box that reloads when
    /// the typing pauses); a call while one waits starts the pause over.
    void refreshAfter(int pauseMs);
    /// Drops a refresh that waits for its pause.
    void cancelPendingRefresh();
    /// Repeats the request that failed.
    Q_INVOKABLE void retryLastFailedRequest();
    /// Sets the error state from outside (a failed request the controller noticed itself).
    void setError(const QString &error);
    /// Notifies the views that entries changed in place.
    Q_INVOKABLE void notifyListeners();
    /// The entry at @p row as a map of its JSON keys; null outside the list.
    Q_INVOKABLE QVariant itemAt(int row) const {
        return row >= 0 && row < rowCount() ? data(index(row), ItemRole) : QVariant();
    }

Q_SIGNALS:
    void statusChanged();
    void countChanged();
    /// The entries were changed (in place, replaced, appended or dropped).
    void itemsChanged();

protected:
    /// Starts the request of @p pageKey; derived classes answer through finishRequest.
    virtual void startRequest(int pageKey, quint64 generation) = 0;
    /// Appends the entries of a page answer or records its error, unless a refresh came in between.
    void finishRequest(quint64 generation, int kind, int appended, std::optional<int> nextKey,
                       const QString &error);
    /// Drops the entries (refresh).
    virtual void clearItems() = 0;
    [[nodiscard]] quint64 generation() const { return m_generation; }
    /// Whether the answer of @p generation for the first page replaces the entries (reload).
    [[nodiscard]] bool replacesEntries(quint64 generation) const {
        return m_replacingGeneration && *m_replacingGeneration == generation;
    }
    void requestPage(int pageKey);
    void markItemList() { m_hasItemList = true; }
    /// @p count loaded entries left the backend's list too: its later pages start that much earlier.
    void entriesDropped(int count) {
        if (m_nextKey)
            m_nextKey = std::max(0, *m_nextKey - count);
    }

private:
    std::optional<int> m_nextKey = 0;
    QTimer *m_pause = nullptr; // the pending refreshAfter
    std::optional<QString> m_error;
    std::optional<int> m_failedKey;
    bool m_hasItemList = false;
    bool m_requestInFlight = false;
    bool m_requested = false; // a view asked for pages: refresh reloads at once
    quint64 m_generation = 0;
    std::optional<quint64> m_replacingGeneration; // the reload whose first page replaces the entries
};

/// @brief A paged list of shared records of type T (changed in place by controllers, then notified).
///
/// Views read each field of a record under its own role, named by its JSON key, so a delegate
/// declares the fields it needs as required properties; the role "item" still gives the whole
/// record as a map. A change to one record is told for its row only (notifyItem).
template <class T> class PagedList : public PagedListModel {
public:
    using Fetcher = std::function<QCoro::Task<PageResult<T>>(int pageKey)>;
    /// The identity of an entry; entries without one are never taken for each other.
    using KeyOf = std::function<std::optional<QString>(const T &)>;

    explicit PagedList(QObject *parent = nullptr)
        : PagedListModel(parent) {}

    /// The page-request handler; the list calls it for every page it needs.
    void setFetcher(Fetcher fetcher) { m_fetcher = std::move(fetcher); }
    /// A value of an entry and the one below it (the last entry has none).
    using NeighbourValue = std::function<QVariant(const T &entry, const T *below)>;
    /// Adds the role @p name whose value for a row is @p value of its entry and the entry below,
    /// such as the day a date chip between two notices shows. The list tells the views of each row
    /// whose entry below changed (an insertion, a removal, a move, a page appended), so a row reads
    /// it as a field, not by asking about its neighbour whenever the list changes. Set before a
    /// view reads the list's roles.
    void setNeighbourRole(const QByteArray &name, NeighbourValue value) {
        m_neighbourName = name;
        m_neighbourValue = std::move(value);
    }

    /// Adds the role @p name whose value for a row is @p value of its entry, such as a notice preview
    /// made from a notice's text. A change told for one of the fields named @p sources tells this
    /// role too, so a row reads the value made in native code instead of making it in script from a
    /// field of its own. Set before a view reads the list's roles.
    void addDerivedRole(const QByteArray &name, std::function<QVariant(const T &entry)> value,
                        std::initializer_list<const char *> sources) requires Record<T> {
        QList<int> sourceRoles = rolesOf(sources);
        sourceRoles.removeOne(ItemRole);
        m_derived.append({name, std::move(value), std::move(sourceRoles)});
    }

    /// Makes entries unique by @p keyOf: a page entry or an insertion whose key the list already
    /// holds is left out (a live insertion shifts the backend's later pages by one, so the next page
    /// repeats an entry; an insertion may arrive while the first page that holds it is on its way).
    void setKeyOf(KeyOf keyOf) { m_keyOf = std::move(keyOf); }

    /// Whether the list holds an entry with the key of @p item.
    [[nodiscard]] bool holdsKeyOf(const T &item) const {
        if (!m_keyOf)
            return false;
        const std::optional<QString> key = m_keyOf(item);
        return key && m_keys.contains(*key);
    }

    /// The entries; nothing until the first page arrived.
    [[nodiscard]] std::optional<QList<std::shared_ptr<T>>> itemList() const {
        if (!hasItemList())
            return std::nullopt;
        return m_items;
    }
    [[nodiscard]] const QList<std::shared_ptr<T>> &items() const { return m_items; }

    /// Installs @p items as the item list (a sorted copy, an insertion) and notifies the views.
    void setItemList(QList<std::shared_ptr<T>> items) {
        beginResetModel();
        m_items = std::move(items);
        m_keys.clear();
        for (const auto &item : m_items)
            if (item)
                remember(*item);
        markItemList();
        endResetModel();
        Q_EMIT countChanged();
        Q_EMIT itemsChanged();
        Q_EMIT statusChanged();
    }

    /// Moves the entry at @p from to @p to (both positions in the list as it is) and tells the views
    /// that it changed (the @p roles given, every role when none are): they move its row instead of
    /// building the list again.
    void moveItem(int from, int to, const QList<int> &roles = {}) {
        if (from < 0 || from >= m_items.size() || to < 0 || to >= m_items.size())
            return;
        if (from != to) {
            beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
            m_items.move(from, to);
            endMoveRows();
        }
        Q_EMIT dataChanged(index(to), index(to), withDependents(roles));
        if (from != to) {
            neighbourChanged(to - 1);
            // The entry that was above it: where it stands now.
            neighbourChanged(from < to ? from - 1 : from);
        }
        Q_EMIT itemsChanged();
    }

    /// Inserts @p item at @p position; answers false (and changes nothing) when the list already
    /// holds an entry with its key.
    bool insert(int position, std::shared_ptr<T> item) {
        if (!item || holdsKeyOf(*item))
            return false;
        remember(*item);
        if (!hasItemList())
            markItemList();
        position = std::clamp(position, 0, int(m_items.size()));
        beginInsertRows({}, position, position);
        m_items.insert(position, std::move(item));
        endInsertRows();
        neighbourChanged(position - 1);
        Q_EMIT countChanged();
        Q_EMIT itemsChanged();
        Q_EMIT statusChanged();
        return true;
    }

    /// Drops every entry for which @p gone answers true (an entry the backend no longer lists): their
    /// rows go, and the next page is asked from that many entries earlier. Answers how many went.
    template <class Pred> int removeWhere(Pred gone) {
        int removed = 0;
        for (int row = int(m_items.size()) - 1; row >= 0; --row) {
            if (!m_items[row] || !gone(*m_items[row]))
                continue;
            beginRemoveRows({}, row, row);
            const std::shared_ptr<T> item = m_items.takeAt(row);
            endRemoveRows();
            neighbourChanged(row - 1);
            if (m_keyOf)
                if (const std::optional<QString> key = m_keyOf(*item))
                    m_keys.remove(*key);
            ++removed;
        }
        if (removed > 0) {
            entriesDropped(removed);
            Q_EMIT countChanged();
            Q_EMIT itemsChanged();
            Q_EMIT statusChanged();
        }
        return removed;
    }

    /// Tells the views that @p item (an entry of this list) changed in place: its row only, and of
    /// it the @p roles given (every role when none are).
    void notifyItem(const std::shared_ptr<T> &item, const QList<int> &roles = {}) {
        const qsizetype row = m_items.indexOf(item);
        if (row < 0)
            return;
        Q_EMIT dataChanged(index(int(row)), index(int(row)), withDependents(roles));
        neighbourChanged(int(row) - 1);
        Q_EMIT itemsChanged();
    }

    /// The roles that a change of the fields named @p keys changes: each field's own and the whole
    /// record's. A row told only these rewrites what shows those fields and leaves the rest.
    static QList<int> rolesOf(std::initializer_list<const char *> keys) requires Record<T> {
        static const QList<QByteArray> fields = recordFieldKeys<T>();
        QList<int> roles{ItemRole};
        for (const char *key : keys) {
            const qsizetype at = fields.indexOf(QByteArray(key));
            Q_ASSERT_X(at >= 0, "PagedList::rolesOf", key);
            if (at >= 0)
                roles.append(FirstFieldRole + int(at));
        }
        return roles;
    }

    int rowCount(const QModelIndex &parent = {}) const override {
        return parent.isValid() ? 0 : int(m_items.size());
    }

    QHash<int, QByteArray> roleNames() const override {
        QHash<int, QByteArray> roles = PagedListModel::roleNames();
        if constexpr (Record<T>) {
            const QList<QByteArray> keys = recordFieldKeys<T>();
            for (qsizetype i = 0; i < keys.size(); ++i)
                roles.insert(FirstFieldRole + int(i), keys[i]);
        }
        if (m_neighbourValue)
            roles.insert(NeighbourRole, m_neighbourName);
        for (qsizetype i = 0; i < m_derived.size(); ++i)
            roles.insert(FirstDerivedRole + int(i), m_derived[i].name);
        return roles;
    }

    QVariant data(const QModelIndex &index, int role) const override {
        if (!index.isValid() || index.row() >= m_items.size() || !m_items[index.row()])
            return {};
        const T &record = *m_items[index.row()];
        if (role == ItemRole)
            return record.toJson().toVariantMap();
        if (role >= FirstDerivedRole && role < FirstDerivedRole + m_derived.size())
            return m_derived[role - FirstDerivedRole].value(record);
        if (role == NeighbourRole && m_neighbourValue) {
            const int below = index.row() + 1;
            return m_neighbourValue(record, below < m_items.size() ? m_items[below].get() : nullptr);
        }
        if constexpr (Record<T>) {
            if (role >= FirstFieldRole)
                return recordFieldValue(record, role - FirstFieldRole);
        }
        return {};
    }

protected:
    void startRequest(int pageKey, quint64 generation) override {
        if (!m_fetcher) {
            qCWarning(lcPaging) << "A page was asked for but the list has no page-request handler";
            finishRequest(generation, PageResult<T>::Nothing, 0, std::nullopt, {});
            return;
        }
        run(pageKey, generation);
    }

private:
    QCoro::Task<> run(int pageKey, quint64 requestGeneration) {
        QPointer<PagedListModel> self(this);
        Fetcher fetcher = m_fetcher; // the handler may be replaced while this request runs
        PageResult<T> result = co_await fetcher(pageKey);
        if (!self || requestGeneration != generation())
            co_return; // gone, or refreshed meanwhile: this answer is stale
        int appended = 0;
        const bool landed = result.kind == PageResult<T>::Page || result.kind == PageResult<T>::LastPage;
        if (landed && pageKey == 0 && replacesEntries(requestGeneration)) {
            // An entry that stays keeps its record (whoever holds it sees the new values).
            QHash<QString, std::shared_ptr<T>> staying;
            if (m_keyOf)
                for (const auto &item : m_items)
                    if (item)
                        if (const std::optional<QString> key = m_keyOf(*item))
                            staying.insert(*key, item);
            QList<std::shared_ptr<T>> fresh;
            fresh.reserve(result.items.size());
            beginResetModel();
            m_keys.clear();
            for (auto &item : result.items) {
                if (!item || holdsKeyOf(*item))
                    continue;
                if (m_keyOf)
                    if (const std::optional<QString> key = m_keyOf(*item))
                        if (const std::shared_ptr<T> kept = staying.value(*key)) {
                            *kept = std::move(*item);
                            item = kept;
                        }
                remember(*item);
                fresh.append(std::move(item));
            }
            m_items = std::move(fresh);
            appended = int(m_items.size());
            endResetModel();
        } else if (landed) {
            QList<std::shared_ptr<T>> fresh;
            fresh.reserve(result.items.size());
            for (auto &item : result.items) {
                if (!item || holdsKeyOf(*item))
                    continue;
                remember(*item);
                fresh.append(std::move(item));
            }
            appended = int(fresh.size());
            const int first = int(m_items.size());
            if (appended > 0)
                beginInsertRows({}, first, first + appended - 1);
            m_items.append(fresh);
            markItemList();
            if (appended > 0) {
                endInsertRows();
                neighbourChanged(first - 1);
            }
        }
        if (result.onLanded)
            result.onLanded();
        if (!self)
            co_return;
        finishRequest(requestGeneration, result.kind, appended,
                      result.kind == PageResult<T>::Page ? std::optional<int>(result.nextKey) : std::nullopt,
                      result.error);
    }

    void clearItems() override {
        beginResetModel();
        m_items.clear();
        m_keys.clear();
        endResetModel();
    }

    /// Tells the views that the entry below @p row changed.
    void neighbourChanged(int row) {
        if (m_neighbourValue && row >= 0 && row < m_items.size())
            Q_EMIT dataChanged(index(row), index(row), {NeighbourRole});
    }
    /// @p roles and the roles made from them: the neighbour role, and each derived role whose
    /// fields are among them. No roles stands for every role.
    [[nodiscard]] QList<int> withDependents(QList<int> roles) const {
        if (roles.isEmpty())
            return roles;
        if (m_neighbourValue)
            roles.append(NeighbourRole);
        for (qsizetype i = 0; i < m_derived.size(); ++i)
            if (std::any_of(m_derived[i].sources.cbegin(), m_derived[i].sources.cend(),
                            [&roles](int source) { return roles.contains(source); }))
                roles.append(FirstDerivedRole + int(i));
        return roles;
    }

    void remember(const T &item) {
        if (!m_keyOf)
            return;
        if (const std::optional<QString> key = m_keyOf(item))
            m_keys.insert(*key);
    }

    Fetcher m_fetcher;
    KeyOf m_keyOf;
    QSet<QString> m_keys;
    QList<std::shared_ptr<T>> m_items;
    QByteArray m_neighbourName;
    NeighbourValue m_neighbourValue;
    struct Derived {
        QByteArray name;
        std::function<QVariant(const T &)> value;
        QList<int> sources; // the field roles it is made from
    };
    QList<Derived> m_derived;
};
