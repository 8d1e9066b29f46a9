#pragma once

#include "export.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

/// @brief Several lists shown as one, each as a section: a header row, then (while the section is
/// open) the rows of its list and a footer row. One list view over it builds only the rows in view
/// however long the lists grow, and a change in a list reaches the view as that change only (a row
/// inserted, moved or changed), never as a new list.
///
/// Entry rows answer every role of their list; every row answers `kind`, `section` (its number)
/// and `list` (the section's list, for a header's or footer's state).
class APP_EXPORT SectionedListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Sectioned lists belong to the controllers")
public:
    enum Kind { Header, Entry, Footer };
    Q_ENUM(Kind)
    enum Roles { KindRole = Qt::UserRole + 1000, SectionRole, ListRole };

    explicit SectionedListModel(QObject *parent = nullptr);

    /// Appends a section over @p list (which must outlive this model or be deleted before it);
    /// answers its number.
    int addSection(QAbstractItemModel *list, bool open = true);
    /// Opens or closes @p section: its entries and footer come or go, its header stays.
    void setOpen(int section, bool open);
    [[nodiscard]] bool isOpen(int section) const;
    /// The row of the section's header.
    [[nodiscard]] Q_INVOKABLE int headerRow(int section) const;
    /// Asks each open section whose footer is @p row or one of the @p rows rows after it for its
    /// list's next page, as the footer does once it is built: a view that builds only the rows in
    /// view calls it with its last row, so the page is on its way before the reader gets there.
    Q_INVOKABLE void fetchAhead(int row, int rows);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    struct Section {
        QPointer<QAbstractItemModel> list;
        int count = 0; // the list's rows as this model has announced them
        bool open = true;
    };
    /// Rows the section takes here.
    [[nodiscard]] static int span(const Section &s) { return s.open ? s.count + 2 : 1; }
    [[nodiscard]] int firstRow(int section) const;
    /// The section and the row in it of @p row of this model.
    [[nodiscard]] std::pair<int, int> locate(int row) const;
    void watch(int section);

    QList<Section> m_sections;
    bool m_moving = false; // a move of a list's rows is being passed on
};
