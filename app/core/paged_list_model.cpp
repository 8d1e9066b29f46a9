#include "paged_list_model.h"

#include <QTimer>

#include <cmath>

PagedListModel::PagedListModel(QObject *parent)
    : QAbstractListModel(parent) {}

// With a page size of 20, key 0 gives page 1 and key 20 gives page 2; key 19 gives ceil(1.95) = 2,
// and key 21 gives 3. The page size must not be zero.
int PagedListModel::pageNumber(int pageKey, int pageSize) {
    return int(std::ceil(double(pageKey) / double(pageSize) + 1.0));
}

PagedListModel::Status PagedListModel::status() const {
    if (!m_hasItemList)
        return m_error ? FirstPageError : LoadingFirstPage;
    if (m_error)
        return rowCount() == 0 ? FirstPageError : NextPageError;
    if (!m_nextKey)
        return rowCount() == 0 ? Empty : Completed;
    return m_requestInFlight ? LoadingNextPage : Ongoing;
}

bool PagedListModel::canFetchMore(const QModelIndex &parent) const {
    return !parent.isValid() && m_nextKey && !m_error && !m_requestInFlight;
}

void PagedListModel::fetchMore(const QModelIndex &parent) {
    // Recorded even when no request can start now, because refresh reloads at once only after a
    // view has asked for pages.
    m_requested = true;
    if (!canFetchMore(parent))
        return;
    requestPage(*m_nextKey);
}

QHash<int, QByteArray> PagedListModel::roleNames() const {
    return {{ItemRole, "item"}};
}

void PagedListModel::requestPage(int pageKey) {
    m_requestInFlight = true;
    Q_EMIT statusChanged();
    startRequest(pageKey, m_generation);
}

void PagedListModel::refreshAfter(int pauseMs) {
    if (!m_pause) {
        m_pause = new QTimer(this);
        m_pause->setSingleShot(true);
        connect(m_pause, &QTimer::timeout, this, &PagedListModel::refresh);
    }
    m_pause->start(pauseMs); // a waiting refresh starts over
}

void PagedListModel::cancelPendingRefresh() {
    if (m_pause)
        m_pause->stop();
}

void PagedListModel::refresh() {
    cancelPendingRefresh();
    ++m_generation; // answers to earlier requests are now stale
    const bool hadItems = m_hasItemList;
    m_hasItemList = false;
    m_nextKey = 0;
    m_error.reset();
    m_failedKey.reset();
    // The first page is asked for below: a view that reacts to the reset by fetching more must
    // not start a second request of the same page meanwhile.
    m_requestInFlight = m_requested;
    clearItems();
    if (hadItems)
        Q_EMIT countChanged();
    Q_EMIT itemsChanged();
    Q_EMIT statusChanged();
    if (m_requested)
        startRequest(0, m_generation);
}

void PagedListModel::reload() {
    if (!m_hasItemList || !m_requested) {
        refresh();
        return;
    }
    cancelPendingRefresh();
    ++m_generation; // answers to earlier requests are now stale
    m_replacingGeneration = m_generation;
    m_error.reset();
    m_failedKey.reset();
    m_requestInFlight = true; // no next page of the entries on their way out meanwhile
    Q_EMIT statusChanged();
    startRequest(0, m_generation);
}

void PagedListModel::retryLastFailedRequest() {
    if (!m_error || !m_failedKey || m_requestInFlight)
        return;
    const int key = *m_failedKey;
    m_error.reset();
    m_failedKey.reset();
    requestPage(key);
}

void PagedListModel::setError(const QString &error) {
    m_error = error;
    // The key due next counts as the failed one, so a retry asks for that page.
    m_failedKey = m_nextKey.value_or(0);
    Q_EMIT statusChanged();
}

void PagedListModel::notifyListeners() {
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0), index(rowCount() - 1));
    Q_EMIT itemsChanged();
}

void PagedListModel::finishRequest(quint64 requestGeneration, int kind, int appended,
                                   std::optional<int> nextKey, const QString &error) {
    if (requestGeneration != m_generation)
        return;
    const bool replaced = m_replacingGeneration == requestGeneration;
    m_replacingGeneration.reset();
    const int requestedKey = m_nextKey.value_or(0);
    m_requestInFlight = false;
    switch (kind) {
    case PageResult<int>::Page:
        m_nextKey = nextKey;
        break;
    case PageResult<int>::LastPage:
        m_nextKey.reset();
        break;
    case PageResult<int>::Failure:
        m_error = error.isEmpty() ? QStringLiteral("Unknown error") : error;
        // A failed reload keeps the entries; a retry asks for the first page to replace them again.
        m_failedKey = replaced ? 0 : requestedKey;
        if (replaced)
            m_replacingGeneration = requestGeneration;
        qCWarning(lcPaging).noquote() << "Loading the page at key" << *m_failedKey << "failed:" << *m_error;
        break;
    default:
        // Nothing: the list keeps waiting; a later refresh or fetchMore asks again.
        break;
    }
    if (appended > 0 || (replaced && (kind == PageResult<int>::Page || kind == PageResult<int>::LastPage))) {
        Q_EMIT countChanged();
        Q_EMIT itemsChanged();
    }
    Q_EMIT statusChanged();
}
