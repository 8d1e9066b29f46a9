#include "core/json_fields.h"
#include "core/paged_list_model.h"
#include "core/sectioned_list_model.h"
#include "data/subscribe_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <qcoro/qcorotimer.h>

namespace {
struct Row {
    int n = 0;
    [[nodiscard]] JsonFields toJson() const {
        JsonFields f;
        f.insert(QStringLiteral("n"), n);
        return f;
    }
};

/// A backend of @p total rows served @p pageSize at a time by page number, after @p delayMs.
struct FakeSource {
    explicit FakeSource(int rows)
        : total(rows) {}
    int total = 0;
    int pageSize = 10;
    int delayMs = 0;
    int failAtPage = 0;  // 0: never
    int firstNumber = 0; // the number of the backend's first row
    QList<int> pagesAsked;

    QCoro::Task<PageResult<Row>> fetch(int pageKey) {
        const int page = PagedListModel::pageNumber(pageKey, pageSize);
        pagesAsked << page;
        if (delayMs > 0) {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(delayMs);
            co_await timer;
        }
        if (page == failAtPage)
            co_return PageResult<Row>::failure(QStringLiteral("HTTP 500"));
        QList<std::shared_ptr<Row>> rows;
        for (int i = (page - 1) * pageSize; i < std::min(total, page * pageSize); ++i)
            rows << std::make_shared<Row>(Row{firstNumber + i});
        co_return PageResult<Row>::fromFetched(rows, pageKey, pageSize);
    }
};

QList<std::shared_ptr<Row>> rows(std::initializer_list<int> numbers) {
    QList<std::shared_ptr<Row>> list;
    for (const int n : numbers)
        list << std::make_shared<Row>(Row{n});
    return list;
}

/// The sectioned list as a line: "H0" a header, "F0" a footer, a number an entry.
QString picture(const SectionedListModel &model) {
    QStringList parts;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex at = model.index(row);
        const int section = at.data(SectionedListModel::SectionRole).toInt();
        switch (at.data(SectionedListModel::KindRole).toInt()) {
        case SectionedListModel::Header:
            parts << QStringLiteral("H%1").arg(section);
            break;
        case SectionedListModel::Footer:
            parts << QStringLiteral("F%1").arg(section);
            break;
        default:
            parts << at.data(PagedListModel::ItemRole).toMap().value(QStringLiteral("n")).toString();
        }
    }
    return parts.join(QLatin1Char(' '));
}

void attach(PagedList<Row> &list, FakeSource &source) {
    list.setFetcher([&source](int key) { return source.fetch(key); });
}
} // namespace

class TestPagedList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pageNumbers_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("page");
        QTest::newRow("first") << 0 << 10 << 1;
        QTest::newRow("second") << 10 << 10 << 2;
        QTest::newRow("third") << 20 << 10 << 3;
        QTest::newRow("partial key rounds up") << 5 << 10 << 2;
        QTest::newRow("feed second") << 100 << 100 << 2;
        QTest::newRow("chooser third") << 40 << 20 << 3;
    }
    void pageNumbers() {
        QFETCH(int, key);
        QFETCH(int, size);
        QFETCH(int, page);
        QCOMPARE(PagedListModel::pageNumber(key, size), page);
    }

    void loadsUntilAShortPage_data() {
        QTest::addColumn<int>("total");
        QTest::addColumn<QList<int>>("pages");
        QTest::addColumn<int>("finalStatus");
        QTest::newRow("empty") << 0 << QList<int>{1} << int(PagedListModel::Empty);
        QTest::newRow("one short page") << 7 << QList<int>{1} << int(PagedListModel::Completed);
        // Exactly a full page: one more request, which comes back empty, ends the list.
        QTest::newRow("exactly full") << 10 << QList<int>{1, 2} << int(PagedListModel::Completed);
        QTest::newRow("three pages") << 25 << QList<int>{1, 2, 3} << int(PagedListModel::Completed);
    }
    void loadsUntilAShortPage() {
        QFETCH(int, total);
        QFETCH(QList<int>, pages);
        QFETCH(int, finalStatus);
        FakeSource source(total);
        PagedList<Row> list;
        attach(list, source);
        QCOMPARE(list.status(), PagedListModel::LoadingFirstPage);
        QVERIFY(!list.itemList());
        while (list.canFetchMore())
            list.fetchMore();
        QCOMPARE(source.pagesAsked, pages);
        QCOMPARE(int(list.status()), finalStatus);
        QCOMPARE(list.rowCount(), total);
        QVERIFY(list.itemList());
        if (total > 0)
            QCOMPARE(list.data(list.index(total - 1), PagedListModel::ItemRole).toMap().value("n").toInt(),
                     total - 1);
    }

    void errorsAndRetry() {
        FakeSource source(25);
        source.failAtPage = 1;
        PagedList<Row> list;
        attach(list, source);
        list.fetchMore();
        QCOMPARE(list.status(), PagedListModel::FirstPageError);
        QCOMPARE(list.error(), QStringLiteral("HTTP 500"));
        QVERIFY(!list.canFetchMore()); // an error waits for a retry or a refresh

        source.failAtPage = 2;
        list.retryLastFailedRequest();
        QCOMPARE(list.rowCount(), 10);
        list.fetchMore();
        QCOMPARE(list.status(), PagedListModel::NextPageError);
        QCOMPARE(list.rowCount(), 10); // what was loaded stays

        source.failAtPage = 0;
        list.retryLastFailedRequest();
        QCOMPARE(source.pagesAsked, (QList<int>{1, 1, 2, 2}));
        QCOMPARE(list.rowCount(), 20);
        QCOMPARE(list.status(), PagedListModel::Ongoing);
    }

    void refreshDropsAStaleAnswer() {
        FakeSource source(30);
        source.delayMs = 50;
        PagedList<Row> list;
        attach(list, source);
        list.fetchMore();
        QTRY_COMPARE(list.rowCount(), 10);
        list.fetchMore(); // page 2 is on its way...
        QCOMPARE(list.status(), PagedListModel::LoadingNextPage);
        list.fetchMore(); // ...and is not asked twice
        source.total = 3;
        list.refresh(); // ...when the list is refreshed: the answer must not land in the new list
        QCOMPARE(list.rowCount(), 0);
        QVERIFY(!list.itemList());
        QTRY_COMPARE(list.status(), PagedListModel::Completed);
        QTest::qWait(120);
        QCOMPARE(list.rowCount(), 3);
        QCOMPARE(source.pagesAsked, (QList<int>{1, 2, 1}));
    }

    void refreshWaitsForAView() {
        FakeSource source(5);
        PagedList<Row> list;
        attach(list, source);
        list.refresh(); // nobody has asked for pages yet: nothing is requested
        QVERIFY(source.pagesAsked.isEmpty());
        list.fetchMore();
        list.refresh();
        QCOMPARE(source.pagesAsked, (QList<int>{1, 1}));
    }

    // A view that asks for more as soon as the list is reset (as list views do) must not make the
    // refresh request the first page twice, which would show every entry twice.
    void refreshWithAnEagerView() {
        FakeSource source(25);
        source.delayMs = 20;
        PagedList<Row> list;
        attach(list, source);
        QObject::connect(&list, &QAbstractItemModel::modelReset, &list, [&list] {
            if (list.canFetchMore())
                list.fetchMore();
        });
        list.fetchMore();
        QTRY_COMPARE(list.rowCount(), 10);
        list.refresh();
        QTRY_COMPARE(list.status(), PagedListModel::Ongoing);
        QTest::qWait(60);
        QCOMPARE(list.rowCount(), 10);
        QCOMPARE(source.pagesAsked, (QList<int>{1, 1}));
    }

    // A reload (after a reconnect, a wake) never blanks the list: the entries stay until the first
    // page is back and then give way to it at once; a failed reload keeps them, and its retry
    // replaces them.
    void reloadKeepsTheEntriesUntilTheFirstPageLands() {
        FakeSource source(25);
        source.delayMs = 20;
        PagedList<Row> list;
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        attach(list, source);
        const auto firstNumber = [&list] {
            return list.data(list.index(0), PagedListModel::ItemRole).toMap().value("n").toInt();
        };
        list.fetchMore();
        QTRY_COMPARE(list.rowCount(), 10);
        list.fetchMore();
        QTRY_COMPARE(list.rowCount(), 20);

        source.firstNumber = 100;
        QSignalSpy resets(&list, &QAbstractItemModel::modelReset);
        list.reload();
        QCOMPARE(list.rowCount(), 20);
        QVERIFY(list.itemList());
        QVERIFY(!list.canFetchMore()); // the old entries' next page is not asked meanwhile
        QTRY_COMPARE(firstNumber(), 100);
        QCOMPARE(list.rowCount(), 10);
        QCOMPARE(resets.count(), 1);
        QCOMPARE(list.status(), PagedListModel::Ongoing);
        QCOMPARE(source.pagesAsked, (QList<int>{1, 2, 1}));

        source.failAtPage = 1;
        list.reload();
        QTRY_COMPARE(list.status(), PagedListModel::NextPageError);
        QCOMPARE(list.rowCount(), 10);
        QCOMPARE(firstNumber(), 100);
        source.failAtPage = 0;
        source.firstNumber = 200;
        list.retryLastFailedRequest();
        QTRY_COMPARE(firstNumber(), 200);
        QCOMPARE(list.rowCount(), 10);
        QCOMPARE(source.pagesAsked, (QList<int>{1, 2, 1, 1, 1}));

        // With keys, an entry that comes again keeps its record.
        list.setKeyOf([](const Row &row) { return QString::number(row.n); });
        const std::shared_ptr<Row> held = list.items().at(3);
        source.total = 12;
        list.reload();
        QTRY_VERIFY(!list.isLoading());
        QCOMPARE(list.rowCount(), 10);
        QCOMPARE(list.items().at(3), held);
        QCOMPARE(held->n, 203);
        source.total = 25;

        // A refresh meanwhile wins: the reload's answer is stale.
        source.firstNumber = 300;
        list.reload();
        source.firstNumber = 400;
        list.refresh();
        QCOMPARE(list.rowCount(), 0);
        QTRY_COMPARE(list.rowCount(), 10);
        QTest::qWait(60);
        QCOMPARE(list.rowCount(), 10);
        QCOMPARE(source.pagesAsked.size(), 8);
    }

    void changesInPlaceAndInsertsNotify() {
        FakeSource source(3);
        PagedList<Row> list;
        attach(list, source);
        list.fetchMore();
        QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
        list.items().first()->n = 42;
        list.notifyListeners();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(list.data(list.index(0), PagedListModel::ItemRole).toMap().value("n").toInt(), 42);

        PagedList<Row> feed; // never loaded: an insert creates the item list
        feed.insert(0, std::make_shared<Row>(Row{7}));
        QVERIFY(feed.itemList());
        QCOMPARE(feed.rowCount(), 1);
    }

    // A value of an entry and the entry below it (a feed's date chip) is a role of its own: after
    // any change to the list, every row whose value changed was told so (a row the list built anew
    // reads it anyway), and every row reads the value of its present neighbour.
    void neighbourRoleFollowsEveryChange_data() {
        QTest::addColumn<QString>("change");
        for (const char *change :
             {"insert at the top", "insert in the middle", "insert at the end", "remove the first",
              "remove in the middle", "remove the last", "move down", "move up", "move to the top",
              "move to the end", "page appended", "changed, every role", "changed, named roles"})
            QTest::newRow(change) << QString::fromLatin1(change);
    }
    void neighbourRoleFollowsEveryChange() {
        QFETCH(QString, change);
        // Six rows, and two more on a second page for the change that appends it (a list with more
        // pages would be asked for them by the tester in the middle of the other changes).
        FakeSource source(change == "page appended" ? 8 : 6);
        source.pageSize = 6;
        PagedList<Row> list;
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        list.setNeighbourRole("pair", [](const Row &row, const Row *below) -> QVariant {
            return QStringLiteral("%1>%2").arg(row.n).arg(below ? below->n : -1);
        });
        QCOMPARE(list.roleNames().value(PagedListModel::NeighbourRole), QByteArray("pair"));
        attach(list, source);
        list.fetchMore(); // rows 0 to 5
        QCOMPARE(list.rowCount(), 6);

        QHash<const Row *, QString> before;
        for (int row = 0; row < list.rowCount(); ++row)
            before.insert(list.items().at(row).get(),
                          list.data(list.index(row), PagedListModel::NeighbourRole).toString());
        // The entries told, taken when told: rows move under them.
        QSet<const Row *> told;
        connect(&list, &QAbstractItemModel::dataChanged, this,
                [&](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
                    if (roles.isEmpty() || roles.contains(PagedListModel::NeighbourRole))
                        for (int row = from.row(); row <= to.row(); ++row)
                            told.insert(list.items().at(row).get());
                });
        const auto item = [&](int row) { return list.items().at(row); };
        if (change == "insert at the top")
            list.insert(0, std::make_shared<Row>(Row{10}));
        else if (change == "insert in the middle")
            list.insert(3, std::make_shared<Row>(Row{10}));
        else if (change == "insert at the end")
            list.insert(6, std::make_shared<Row>(Row{10}));
        else if (change.startsWith("remove"))
            list.removeWhere([n = change.endsWith("first")  ? 0
                                  : change.endsWith("last") ? 5
                                                            : 3](const Row &r) { return r.n == n; });
        else if (change == "move down")
            list.moveItem(1, 4);
        else if (change == "move up")
            list.moveItem(4, 1);
        else if (change == "move to the top")
            list.moveItem(3, 0, {PagedListModel::ItemRole});
        else if (change == "move to the end")
            list.moveItem(2, 5);
        else if (change == "page appended")
            list.fetchMore(); // rows 6 and 7
        else if (change.startsWith("changed")) {
            item(3)->n = 30;
            list.notifyItem(item(3), change.endsWith("every role") ? QList<int>{}
                                                                   : QList<int>{PagedListModel::ItemRole});
        }

        for (int row = 0; row < list.rowCount(); ++row) {
            const Row *below = row + 1 < list.rowCount() ? item(row + 1).get() : nullptr;
            const QString now = list.data(list.index(row), PagedListModel::NeighbourRole).toString();
            QCOMPARE(now, QStringLiteral("%1>%2").arg(item(row)->n).arg(below ? below->n : -1));
            if (before.contains(item(row).get()) && before.value(item(row).get()) != now)
                QVERIFY2(told.contains(item(row).get()),
                         qPrintable(QStringLiteral("row %1 was not told").arg(row)));
        }
    }

    // A record's fields are roles of their own, named by their JSON keys; a change to one record is
    // told for its row only; the model keeps the rules of item models through every change.
    void fieldRolesAndRowChanges() {
        PagedList<Subscribe> list;
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Two pages of ten, answered later as a backend would.
        int served = 0;
        list.setFetcher([&served](int pageKey) -> QCoro::Task<PageResult<Subscribe>> {
            QTimer later;
            later.setSingleShot(true);
            later.start(0);
            co_await later;
            QList<std::shared_ptr<Subscribe>> rows;
            for (int i = 0; i < 10 && served < 20; ++i) {
                auto s = std::make_shared<Subscribe>();
                s->channelId = ++served;
                s->channelName = QStringLiteral("ห้อง %1").arg(served);
                s->hospnames = {QStringLiteral("โรงพยาบาล")};
                rows << s;
            }
            co_return PageResult<Subscribe>::fromFetched(rows, pageKey, 10);
        });
        list.fetchMore();
        QTRY_COMPARE(list.rowCount(), 10);
        list.fetchMore(); // the second page is appended
        QTRY_COMPARE(list.rowCount(), 20);
        list.fetchMore(); // the end of the list
        QTRY_COMPARE(list.status(), PagedListModel::Completed);

        const QHash<int, QByteArray> roles = list.roleNames();
        const int name = roles.key("channelName"), unread = roles.key("unreadCount"),
                  places = roles.key("hospnames");
        QVERIFY(name >= PagedListModel::FirstFieldRole && unread > 0 && places > 0);
        // One field of a row, as the whole record holds it (a list of texts typed as one); nothing
        // outside the list or the record.
        const auto field = [&](int row, const char *key) {
            return list.data(list.index(row), roles.key(key));
        };
        for (const char *key : {"channelName", "unreadCount"})
            QCOMPARE(field(3, key), list.itemAt(3).toMap().value(QLatin1String(key)));
        QCOMPARE(field(3, "hospnames").userType(), QMetaType::QStringList);
        QCOMPARE(field(3, "hospnames").toStringList(),
                 list.itemAt(3).toMap().value(QStringLiteral("hospnames")).toStringList());
        QVERIFY(!field(20, "channelName").isValid());
        QVERIFY(!field(-1, "channelName").isValid());
        QVERIFY(!field(3, "noSuchField").isValid());
        QCOMPARE(roles.value(PagedListModel::ItemRole), QByteArray("item"));
        QCOMPARE(list.data(list.index(2), name).toString(), QStringLiteral("ห้อง 3"));
        QVERIFY(list.data(list.index(2), unread).isNull()); // an empty field reads as null
        QCOMPARE(list.data(list.index(2), places).toStringList(), QStringList{QStringLiteral("โรงพยาบาล")});

        QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
        const auto third = list.items().at(2);
        third->unreadCount = 4;
        list.notifyItem(third);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0][0].toModelIndex().row(), 2);
        QCOMPARE(changed[0][1].toModelIndex().row(), 2);
        QCOMPARE(list.data(list.index(2), unread).toInt(), 4);
        list.notifyItem(std::make_shared<Subscribe>()); // not in the list: nothing is told
        QCOMPARE(changed.size(), 1);

        // A change of named fields tells their roles and the whole record's, nothing else.
        third->unreadCount = 5;
        list.moveItem(2, 0, PagedList<Subscribe>::rolesOf({"unreadCount"}));
        QCOMPARE(changed.size(), 2);
        QCOMPARE(changed[1][0].toModelIndex().row(), 0);
        QCOMPARE(changed[1][2].value<QList<int>>(), (QList<int>{PagedListModel::ItemRole, unread}));
        QCOMPARE(list.data(list.index(0), unread).toInt(), 5);
        list.insert(0, std::make_shared<Subscribe>());
        QCOMPARE(list.rowCount(), 21);
        served = 0;
        list.refresh();
        QTRY_COMPARE(list.rowCount(), 10);
    }

    // A value made from an entry (a notice preview from its text) is a role of its own, told with
    // the fields it is made from and only with them.
    void derivedRoleFollowsItsFields_data() {
        QTest::addColumn<QList<int>>("told");
        QTest::addColumn<bool>("derivedTold");
        const QList<int> content = PagedList<Subscribe>::rolesOf({"unreadCount", "lastMessageContent"});
        QTest::newRow("its field") << content << true;
        QTest::newRow("another field") << PagedList<Subscribe>::rolesOf({"unreadCount"}) << false;
        QTest::newRow("every role") << QList<int>{} << true;
    }
    void derivedRoleFollowsItsFields() {
        QFETCH(QList<int>, told);
        QFETCH(bool, derivedTold);
        PagedList<Subscribe> list;
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        list.addDerivedRole("shout",
                            [](const Subscribe &s) {
                                return s.lastMessageContent ? QVariant(s.lastMessageContent->toUpper())
                                                            : QVariant();
                            },
                            {"lastMessageContent"});
        const int shout = int(list.roleNames().key("shout", -1));
        QCOMPARE(shout, int(PagedListModel::FirstDerivedRole));
        auto entry = std::make_shared<Subscribe>();
        list.setItemList({std::make_shared<Subscribe>(), entry});
        QVERIFY(list.data(list.index(1), shout).isNull()); // nothing to make it from
        entry->lastMessageContent = QStringLiteral("ward b");
        QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
        list.moveItem(1, 0, told);
        QCOMPARE(changed.size(), 1);
        const auto roles = changed[0][2].value<QList<int>>();
        QCOMPARE(roles.isEmpty() || roles.contains(shout), derivedTold);
        QCOMPARE(list.data(list.index(0), shout).toString(), QStringLiteral("WARD B"));
    }

    // Two lists shown as one: every change in a list reaches the one list as that change at the right
    // rows (checked by Qt's model tester), never as a new list, and closed sections keep up.
    void sectionsFollowTheirLists_data() {
        QTest::addColumn<int>("change");
        QTest::addColumn<QString>("shown");
        QTest::newRow("as set") << 0 << "H0 1 2 F0 H1 5 6 7 F1";
        QTest::newRow("inserted") << 1 << "H0 1 9 2 F0 H1 5 6 7 F1";
        QTest::newRow("moved to the top") << 2 << "H0 1 2 F0 H1 7 5 6 F1";
        QTest::newRow("moved down") << 3 << "H0 1 2 F0 H1 6 7 5 F1";
        QTest::newRow("removed") << 4 << "H0 2 F0 H1 5 6 7 F1";
        QTest::newRow("made anew") << 5 << "H0 1 2 F0 H1 8 F1";
        QTest::newRow("first closed") << 6 << "H0 H1 5 6 7 F1";
        QTest::newRow("changed while closed, opened") << 7 << "H0 9 1 F0 H1 5 6 7 F1";
        QTest::newRow("second emptied and closed") << 8 << "H0 1 2 F0 H1";
    }
    void sectionsFollowTheirLists() {
        QFETCH(int, change);
        QFETCH(QString, shown);
        PagedList<Row> first;
        PagedList<Row> second;
        first.setItemList(rows({1, 2}));
        second.setItemList(rows({5, 6, 7}));
        SectionedListModel model;
        QCOMPARE(model.addSection(&first), 0);
        QCOMPARE(model.addSection(&second), 1);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy layouts(&model, &QAbstractItemModel::layoutChanged);
        switch (change) {
        case 1:
            first.insert(1, std::make_shared<Row>(Row{9}));
            break;
        case 2:
            second.moveItem(2, 0);
            break;
        case 3:
            second.moveItem(0, 2);
            break;
        case 4:
            first.removeWhere([](const Row &r) { return r.n == 1; });
            break;
        case 5:
            second.setItemList(rows({8}));
            break;
        case 6:
            model.setOpen(0, false);
            break;
        case 7:
            model.setOpen(0, false);
            first.removeWhere([](const Row &r) { return r.n == 2; });
            first.insert(0, std::make_shared<Row>(Row{9}));
            model.setOpen(0, true);
            break;
        case 8:
            second.setItemList({});
            model.setOpen(1, false);
            break;
        default:
            break;
        }
        QCOMPARE(picture(model), shown);
        QCOMPARE(resets.size(), 0);
        QCOMPARE(layouts.size(), 0);
        QCOMPARE(model.headerRow(1), shown.split(QLatin1Char(' ')).indexOf(QStringLiteral("H1")));
    }

    // Rows: H0 0..9 F0 H1 0..9 F1 (footers at 11 and 23), or with the first closed H0 H1 0..9 F1
    // (the second's footer at 12).
    void fetchAheadAsksTheSectionsEndingNearby_data() {
        QTest::addColumn<bool>("firstOpen");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QList<int>>("firstPages");
        QTest::addColumn<QList<int>>("secondPages");
        QTest::newRow("no end near") << true << 2 << 3 << QList<int>{1} << QList<int>{1};
        QTest::newRow("first ends just below") << true << 8 << 3 << QList<int>{1, 2} << QList<int>{1};
        QTest::newRow("first's footer in view") << true << 11 << 3 << QList<int>{1, 2} << QList<int>{1};
        QTest::newRow("first passed, second near") << true << 20 << 5 << QList<int>{1} << QList<int>{1, 2};
        QTest::newRow("both near") << true << 9 << 20 << QList<int>{1, 2} << QList<int>{1, 2};
        QTest::newRow("closed section never") << false << 0 << 12 << QList<int>{1} << QList<int>{1, 2};
    }
    void fetchAheadAsksTheSectionsEndingNearby() {
        QFETCH(bool, firstOpen);
        QFETCH(int, row);
        QFETCH(int, rows);
        QFETCH(QList<int>, firstPages);
        QFETCH(QList<int>, secondPages);
        FakeSource firstSource(25);
        FakeSource secondSource(25);
        PagedList<Row> first;
        PagedList<Row> second;
        attach(first, firstSource);
        attach(second, secondSource);
        first.fetchMore();
        second.fetchMore();
        SectionedListModel model;
        model.addSection(&first, firstOpen);
        model.addSection(&second);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        firstSource.delayMs = secondSource.delayMs = 20;
        model.fetchAhead(row, rows);
        // Asked again while the pages are on their way: none is asked for twice.
        model.fetchAhead(row, rows);
        QCOMPARE(firstSource.pagesAsked, firstPages);
        QCOMPARE(secondSource.pagesAsked, secondPages);
        QTRY_VERIFY(!first.isLoading() && !second.isLoading());
        QCOMPARE(first.rowCount(), firstPages.size() * 10);
    }

    // A row changed in place is told at its row in the one list, for the roles that changed.
    void sectionsPassOnRowChanges() {
        PagedList<Row> first;
        PagedList<Row> second;
        first.setItemList(rows({1, 2}));
        second.setItemList(rows({5, 6}));
        SectionedListModel model;
        model.addSection(&first);
        model.addSection(&second);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        second.notifyItem(second.items().at(1));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.constFirst().at(0).toModelIndex().row(), 6); // H0 1 2 F0 H1 5 [6]
        QCOMPARE(model.index(6).data(SectionedListModel::ListRole).value<QObject *>(), &second);
        model.setOpen(1, false);
        second.notifyItem(second.items().at(1));
        QCOMPARE(changed.size(), 1); // a closed section shows no rows to change
    }
};

QTEST_GUILESS_MAIN(TestPagedList)
#include "tst_paged_list.moc"
