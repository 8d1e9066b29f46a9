/*
 * Shows several list models as one run of rows by adding up row counts, without copying any data.
 * Each section's count is the state everything rests on: rowCount, firstRow and locate derive
 * positions from it, and watch keeps it in step with the list's signals. For an open section,
 * count changes between the begin and end calls, so views see the old size before and the new size
 * after. data goes the other way, from a row here to a row of the list.
 */
#include "sectioned_list_model.h"

SectionedListModel::SectionedListModel(QObject *parent)
    : QAbstractListModel(parent) {}

// The number returned is the index in m_sections, and the connections made by watch capture it, so
// sections may only be appended, never removed or reordered.
int SectionedListModel::addSection(QAbstractItemModel *list, bool open) {
    const int section = int(m_sections.size());
    const int first = rowCount();
    Section s{list, list ? list->rowCount() : 0, open};
    // With 5 rows already here, an open section over a 3-row list spans 5 rows and is announced as
    // rows 5 to 9. A null list still gets its header, and its footer when open.
    beginInsertRows({}, first, first + span(s) - 1);
    m_sections.append(s);
    endInsertRows();
    watch(section);
    return section;
}

void SectionedListModel::setOpen(int section, bool open) {
    if (section < 0 || section >= m_sections.size() || m_sections[section].open == open)
        return;
    Section &s = m_sections[section];
    // The entries and the footer follow the header.
    const int first = firstRow(section) + 1;
    // The range holds count + 1 rows, so it is valid even for an empty list, where only the footer
    // comes or goes. With the header at row 5 and 3 entries, it is rows 6 to 9.
    if (open) {
        beginInsertRows({}, first, first + s.count);
        s.open = true;
        endInsertRows();
    } else {
        beginRemoveRows({}, first, first + s.count);
        s.open = false;
        endRemoveRows();
    }
}

bool SectionedListModel::isOpen(int section) const {
    return section >= 0 && section < m_sections.size() && m_sections[section].open;
}

int SectionedListModel::headerRow(int section) const {
    return section >= 0 && section < m_sections.size() ? firstRow(section) : -1;
}

void SectionedListModel::fetchAhead(int row, int rows) {
    // The lists are picked first: a page that comes at once moves the footers after it.
    QList<QPointer<QAbstractItemModel>> due;
    int first = 0;
    for (const Section &s : std::as_const(m_sections)) {
        // Two open sections with 3 and 2 entries have their footers at rows 4 and 8, so a call
        // with row 3 and rows 2 looks at rows 3 to 5 and picks only the first list.
        const int footer = first + s.count + 1;
        first += span(s);
        if (s.open && s.list && footer >= row && footer <= row + rows)
            due << s.list;
    }
    for (const QPointer<QAbstractItemModel> &list : std::as_const(due))
        if (list && list->canFetchMore({}))
            list->fetchMore({});
}

int SectionedListModel::firstRow(int section) const {
    int row = 0;
    for (int i = 0; i < section; ++i)
        row += span(m_sections[i]);
    return row;
}

// Takes each section's span off the row until the rest fits. After a closed section (1 row), row 3
// becomes offset 2 in the next one: offset 0 is the header, 1 to count are entries, count + 1 is
// the footer. A row past the end gives -1 for both.
std::pair<int, int> SectionedListModel::locate(int row) const {
    for (int i = 0; i < m_sections.size(); ++i) {
        const int n = span(m_sections[i]);
        if (row < n)
            return {i, row};
        row -= n;
    }
    return {-1, -1};
}

int SectionedListModel::rowCount(const QModelIndex &parent) const {
    if (parent.isValid())
        return 0;
    int rows = 0;
    for (const Section &s : m_sections)
        rows += span(s);
    return rows;
}

QVariant SectionedListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid())
        return {};
    const auto [section, offset] = locate(index.row());
    if (section < 0)
        return {};
    const Section &s = m_sections[section];
    const Kind kind = offset == 0 ? Header : offset <= s.count ? Entry : Footer;
    switch (role) {
    case KindRole:
        return kind;
    case SectionRole:
        return section;
    case ListRole:
        return QVariant::fromValue<QObject *>(s.list.data());
    default:
        if (kind != Entry || !s.list)
            return {};
        return s.list->data(s.list->index(offset - 1, 0), role);
    }
}

QHash<int, QByteArray> SectionedListModel::roleNames() const {
    QHash<int, QByteArray> roles;
    // Lists that share a role number should give it the same name, since a later section's name
    // replaces an earlier one's. This model's own roles go in last and so win over the lists'
    // names.
    for (const Section &s : m_sections)
        if (s.list)
            roles.insert(s.list->roleNames());
    roles.insert(KindRole, "kind");
    roles.insert(SectionRole, "section");
    roles.insert(ListRole, "list");
    return roles;
}

void SectionedListModel::watch(int section) {
    QAbstractItemModel *list = m_sections[section].list;
    if (!list)
        return;
    // The row here of the list's row @p row (while the section is open).
    const auto at = [this, section](int row) { return firstRow(section) + 1 + row; };
    const auto open = [this, section] { return m_sections[section].open; };

    // The begin call belongs to the list's "about to" signal and the end call to the one after it,
    // and both test open(), so a section must not be opened or closed in between. Positions are
    // worked out at each signal, because earlier sections may have grown. Appending to a 3-row
    // list whose header is at row 5 gives at(3) = 9, the footer's row, so the entry lands before
    // the footer.
    connect(list, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [=, this](const QModelIndex &parent, int first, int last) {
                if (!parent.isValid() && open())
                    beginInsertRows({}, at(first), at(last));
            });
    connect(list, &QAbstractItemModel::rowsInserted, this,
            [=, this](const QModelIndex &parent, int first, int last) {
                if (parent.isValid())
                    return;
                // Counted while closed too, so that setOpen later announces the right number of
                // rows.
                m_sections[section].count += last - first + 1;
                if (open())
                    endInsertRows();
            });
    connect(list, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [=, this](const QModelIndex &parent, int first, int last) {
                if (!parent.isValid() && open())
                    beginRemoveRows({}, at(first), at(last));
            });
    connect(list, &QAbstractItemModel::rowsRemoved, this,
            [=, this](const QModelIndex &parent, int first, int last) {
                if (parent.isValid())
                    return;
                m_sections[section].count -= last - first + 1;
                if (open())
                    endRemoveRows();
            });
    connect(list, &QAbstractItemModel::rowsAboutToBeMoved, this,
            [=, this](const QModelIndex &from, int first, int last, const QModelIndex &to, int row) {
                // beginMoveRows refuses a move that changes nothing, and endMoveRows may follow
                // only an accepted one; m_moving carries that answer to the second signal. A
                // closed section needs no update, as a move leaves count alone.
                m_moving = !from.isValid() && !to.isValid() && open() &&
                           beginMoveRows({}, at(first), at(last), {}, at(row));
            });
    connect(list, &QAbstractItemModel::rowsMoved, this, [this] {
        if (m_moving) {
            m_moving = false;
            endMoveRows();
        }
    });
    // A list made anew (or reordered as a whole) leaves and comes back in this section only: the
    // other sections' rows stay as they are in the view.
    const auto leave = [=, this] {
        Section &s = m_sections[section];
        // An empty list is skipped because its range would end before it starts.
        const bool shown = s.open && s.count > 0;
        if (shown)
            beginRemoveRows({}, at(0), at(s.count - 1));
        s.count = 0;
        if (shown)
            endRemoveRows();
    };
    const auto arrive = [=, this] {
        Section &s = m_sections[section];
        // Read afresh, since a reset can change the number of rows.
        const int rows = s.list ? s.list->rowCount() : 0;
        const bool shown = s.open && rows > 0;
        if (shown)
            beginInsertRows({}, at(0), at(rows - 1));
        s.count = rows;
        if (shown)
            endInsertRows();
    };
    connect(list, &QAbstractItemModel::modelAboutToBeReset, this, leave);
    connect(list, &QAbstractItemModel::modelReset, this, arrive);
    connect(list, &QAbstractItemModel::layoutAboutToBeChanged, this, leave);
    connect(list, &QAbstractItemModel::layoutChanged, this, arrive);
    connect(list, &QAbstractItemModel::dataChanged, this,
            [=, this](const QModelIndex &top, const QModelIndex &bottom, const QList<int> &roles) {
                if (open() && top.isValid() && bottom.isValid())
                    Q_EMIT dataChanged(index(at(top.row())), index(at(bottom.row())), roles);
            });
}
