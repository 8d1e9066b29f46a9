#include "data/alert_admin_remove_channel_model.h"
#include "data/alert_box_hive.h"
#include "data/alert_invite_join_channel_model.h"
#include "services/alert_store/alert_box.h"

#include "../common/full_disk.h"
#include "../common/log_capture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <sqlite3.h>
#include <sys/stat.h>

Q_DECLARE_METATYPE(AlertBoxHive)

namespace {
AlertBoxHive full() {
    AlertBoxHive r;
    r.id = QStringLiteral("41_key_invite_7");
    r.alertType = QStringLiteral("INVITE_JOIN_CHANNEL");
    r.createdAt = DateTime::parse(QStringLiteral("2024-05-01T08:30:00.123456Z"));
    r.data = QJsonObject{{"channelId", 7}, {"channelName", "ข่าวด่วน"}, {"receivers", QJsonArray{41, 42}}};
    r.isRead = true;
    r.unreadCount = 12;
    r.userId = 41;
    r.isAccepted = false;
    return r;
}
} // namespace

class TestAlertStore : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    QString freshDir() {
        static int n = 0;
        return m_dir.filePath(QStringLiteral("store%1").arg(++n));
    }

    /// The keys in the file at @p path, read by a connection of its own (what a new start would find).
    static QStringList keysInFile(const QString &path) {
        QStringList out;
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt *s = nullptr;
            sqlite3_prepare_v2(db, "SELECT key FROM alertBox ORDER BY key", -1, &s, nullptr);
            while (s && sqlite3_step(s) == SQLITE_ROW)
                out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
            sqlite3_finalize(s);
        }
        sqlite3_close(db);
        return out;
    }

private Q_SLOTS:
    // A disk that takes nothing more: new alerts are held in memory (reads and watchers see them), the
    // store says so once, what the file held stays intact, and once there is space everything held
    // reaches the file. A write whose caller handles the failure itself is not held.
    void aFullDiskLosesNoAlert() {
        const QString dir = freshDir();
        auto box = AlertBox::open(dir);
        QVERIFY(box);
        QStringList before;
        for (int i = 0; i < 20; ++i) {
            AlertBoxHive r = full();
            r.id = QStringLiteral("41_key_invite_%1").arg(100 + i);
            QVERIFY(box->put(r.id, r));
            before << r.id;
        }
        QSignalSpy keeps(box.get(), &AlertBox::keepsNewAlertsChanged);
        QSignalSpy stored(box.get(), &AlertBox::stored);
        QSignalSpy unread(box.get(), &AlertBox::unreadCountChanged);
        const int unreadBefore = box->unreadCount();
        FullDisk disk;
        QVERIFY(disk.isOn());
        LogCapture log;
        QStringList arrived;
        for (int i = 0; i < 5; ++i) {
            AlertBoxHive r = full();
            r.id = QStringLiteral("41_key_new_feed_%1").arg(i);
            r.isRead = false;
            if (i < 3)
                box->putSoon(r.id, r);
            else
                QVERIFY(!box->keep(r.id, r)); // not in the file, but held
            arrived << r.id;
        }
        AlertBoxHive answer = full();
        answer.id = QStringLiteral("41_key_invite_100");
        answer.isAccepted = true;
        QVERIFY(!box->put(answer.id, answer)); // its caller says so; nothing is held for it
        QCOMPARE(keeps.size(), 1);
        QCOMPARE(keeps[0][0].toBool(), false);
        QVERIFY(!box->keepsNewAlerts());
        QCOMPARE(box->unkeptCount(), 5);
        QCOMPARE(log.count(QStringLiteral("cannot take new alerts")), 1);
        QCOMPARE(stored.size(), 5);
        QCOMPARE(box->unreadCount(), unreadBefore + 5);
        QVERIFY(!unread.isEmpty());
        QCOMPARE(box->get(arrived[0])->unreadCount, full().unreadCount);
        QCOMPARE(box->count(), 25);
        QCOMPARE(box->readAll().size(), 25);
        QCOMPARE(box->get(QStringLiteral("41_key_invite_100"))->isAccepted, false);
        QCOMPARE(keysInFile(box->filePath()), before); // the file as it was

        disk.end(); // space again: the retry stores what was held, once
        QVERIFY(QTest::qWaitFor([&] { return keeps.size() == 2; }, AlertBox::kRetryMs + 3000));
        QCOMPARE(keeps[1][0].toBool(), true);
        QCOMPARE(box->unkeptCount(), 0);
        QStringList all = before + arrived;
        std::sort(all.begin(), all.end());
        QCOMPARE(keysInFile(box->filePath()), all);
        QCOMPARE(box->unreadCount(), unreadBefore + 5);
        QCOMPARE(stored.size(), 5);
    }

    void recordsReadBackAsWritten_data() {
        QTest::addColumn<AlertBoxHive>("record");
        AlertBoxHive minimal;
        minimal.id = QStringLiteral("null_key_new_feed_3");
        minimal.alertType = QStringLiteral("NEW_FEED");
        QTest::newRow("optional fields absent") << minimal;
        QTest::newRow("every field") << full();
        AlertBoxHive replaced = full();
        replaced.data.reset();
        replaced.createdAt.reset();
        replaced.isAccepted = true;
        QTest::newRow("invitation replaced by a subscription") << replaced;
        AlertBoxHive local = full();
        local.createdAt = DateTime::parse(QStringLiteral("2024-05-01 08:30:00.5"));
        QTest::newRow("local time") << local;
    }
    void recordsReadBackAsWritten() {
        QFETCH(AlertBoxHive, record);
        QCOMPARE(AlertBoxHive::decode(record.encode()), record);
        auto box = AlertBox::open(freshDir());
        QVERIFY(box->put(record.id, record));
        QCOMPARE(box->readAll(), QList<AlertBoxHive>{record});
    }

    void badBytes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        const QByteArray good = full().encode();
        QTest::newRow("cut short") << good.left(good.size() - 3) << "Not enough bytes available.";
        QTest::newRow("count larger than the fields")
            << QByteArray(1, char(9)) + good.mid(1) << "Not enough bytes available.";
        QTest::newRow("empty") << QByteArray() << "Not enough bytes available.";
        QTest::newRow("id absent") << QByteArray("\x01\x00\x00", 3) << "lacks field 0";
        QByteArray wrongRead;
        wrongRead += char(3);
        wrongRead += QByteArray("\x00\x04\x01\x00\x00\x00"
                                "a",
                                7);
        wrongRead += QByteArray("\x01\x04\x01\x00\x00\x00"
                                "b",
                                7);
        wrongRead += QByteArray("\x04\x04\x01\x00\x00\x00"
                                "c",
                                7);
        QTest::newRow("isRead of another type") << wrongRead << "field 4 is not a boolean";
    }
    void badBytes() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        try {
            (void)AlertBoxHive::decode(bytes);
            QFAIL("bad bytes were read");
        } catch (const AlertRecordError &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(error), e.what());
        }
    }

    void unknownFieldsAreSkipped() {
        QByteArray bytes = full().encode();
        bytes[0] = char(9);
        bytes += char(12); // a field number this reader does not know
        bytes += QByteArray("\x03\x05\x00\x00\x00\x00\x00\x00\x00", 9);
        QCOMPARE(AlertBoxHive::decode(bytes), full());
    }

    // The store and its WAL and shared-memory files are readable by their owner only, whatever the
    // umask; a store an older version left readable becomes private when it is opened.
    void theFilesArePrivate() {
        const mode_t old = ::umask(022);
        const QString dir = freshDir();
        const QStringList files{dir + QStringLiteral("/alertBox.sqlite"),
                                dir + QStringLiteral("/alertBox.sqlite-wal"),
                                dir + QStringLiteral("/alertBox.sqlite-shm")};
        const auto ownerOnly = [&] {
            for (const QString &f : files) {
                if (!QFile::exists(f) ||
                    (QFile::permissions(f) & 0x7077) != (QFile::ReadOwner | QFile::WriteOwner))
                    return false;
            }
            return true;
        };
        {
            auto box = AlertBox::open(dir);
            QVERIFY(box && box->put(QStringLiteral("k"), full()));
            QVERIFY(ownerOnly());
        }
        for (const QString &f : files)
            QFile::setPermissions(f,
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        QFile::remove(files[1]); // gone at a clean close; made again with the database's permissions
        QFile::remove(files[2]);
        auto box = AlertBox::open(dir);
        QVERIFY(box && box->put(QStringLiteral("k2"), full()));
        QVERIFY(box->get(QStringLiteral("k")));
        QVERIFY(ownerOnly());
        ::umask(old);
    }

    // The unread count follows every write, and the watchers hear of each change once.
    void unreadCountFollowsTheWrites() {
        auto box = AlertBox::open(freshDir());
        QVERIFY(box);
        QSignalSpy changed(box.get(), &AlertBox::changed);
        QSignalSpy unread(box.get(), &AlertBox::unreadCountChanged);
        const auto record = [](const char *id, bool isRead) {
            AlertBoxHive r = full();
            r.id = QString::fromLatin1(id);
            r.isRead = isRead;
            return r;
        };
        QCOMPARE(box->unreadCount(), 0);
        QVERIFY(box->put(QStringLiteral("a"), record("a", false)));
        QVERIFY(box->put(QStringLiteral("b"), record("b", false)));
        QVERIFY(box->put(QStringLiteral("c"), record("c", true)));
        QCOMPARE(box->unreadCount(), 2);
        QVERIFY(box->put(QStringLiteral("a"), record("a", false))); // unread replaces unread
        QCOMPARE(box->unreadCount(), 2);
        QVERIFY(box->put(QStringLiteral("b"), record("b", true)));  // read now
        QVERIFY(box->put(QStringLiteral("c"), record("c", false))); // unread again
        QCOMPARE(box->unreadCount(), 2);
        QCOMPARE(changed.size(), 6);
        QCOMPARE(unread.size(), 4); // 1, 2, 1, 2

        // Marking all read is one change; a second finds nothing to do.
        QVERIFY(box->markAllAsRead());
        QCOMPARE(box->unreadCount(), 0);
        QCOMPARE(changed.size(), 7);
        QCOMPARE(unread.last().at(0).toInt(), 0);
        QVERIFY(box->markAllAsRead());
        QCOMPARE(changed.size(), 7);
        const QList<AlertBoxHive> all = box->readAll();
        QVERIFY(std::all_of(all.cbegin(), all.cend(), [](const AlertBoxHive &r) { return r.isRead; }));
        QCOMPARE(all.size(), 3);
        // A store opened again counts what it holds.
        QVERIFY(box->put(QStringLiteral("d"), record("d", false)));
        const QString path = QFileInfo(box->filePath()).absolutePath();
        box.reset();
        QCOMPARE(AlertBox::open(path)->unreadCount(), 1);
    }

    // putSoon gathers the writes of a short window into one transaction: another connection sees
    // none of them before the batch commits (not even after the turn ends) and all of them after;
    // this connection reads them at once, and its watchers hear of each record, in order, with the
    // unread count moved by what they changed.
    void writesOfABatchCommitTogether() {
        const QString dir = freshDir();
        std::unique_ptr<AlertBox> box = AlertBox::open(dir);
        QVERIFY(box);
        AlertBoxHive unread = full();
        unread.isRead = false;
        AlertBoxHive read = full();
        QVERIFY(box->put(QStringLiteral("b"), unread));
        QCOMPARE(box->unreadCount(), 1);
        QSignalSpy stored(box.get(), &AlertBox::stored);
        QSignalSpy changed(box.get(), &AlertBox::changed);
        QSignalSpy counted(box.get(), &AlertBox::unreadCountChanged);

        box->putSoon(QStringLiteral("a"), unread);
        box->putSoon(QStringLiteral("b"), read); // replaces an unread record
        box->putSoon(QStringLiteral("c"), unread);
        std::unique_ptr<AlertBox> other = AlertBox::open(dir);
        QVERIFY(other);
        QCOMPARE(other->count(), 1);
        QCOMPARE(stored.size(), 0);
        QCoreApplication::processEvents(); // the turn's end is not the batch's
        QCOMPARE(other->count(), 1);
        QCOMPARE(stored.size(), 0);

        QTRY_COMPARE_WITH_TIMEOUT(stored.size(), 3, AlertBox::kSoonMs * 20);
        QCOMPARE(other->count(), 3);
        QCOMPARE(other->get(QStringLiteral("b"))->isRead, true);
        QCOMPARE(stored.size(), 3);
        QCOMPARE(stored.at(1).at(0).toString(), QStringLiteral("b"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(counted.size(), 1);
        QCOMPARE(counted.constFirst().at(0).toInt(), 2);

        // A read or another write commits what waits first.
        box->putSoon(QStringLiteral("d"), unread);
        QCOMPARE(box->get(QStringLiteral("d"))->isRead, false);
        QCOMPARE(other->count(), 4);
        box->putSoon(QStringLiteral("e"), unread);
        QVERIFY(box->markAllAsRead());
        QCOMPARE(box->unreadCount(), 0);
        // What waits when the store closes is committed as it closes.
        box->putSoon(QStringLiteral("f"), unread);
        box.reset();
        QCOMPARE(other->count(), 6);
        QCOMPARE(other->unreadCount(), 1);
    }

    void keysOrderReplaceAndPutAt() {
        auto box = AlertBox::open(freshDir());
        for (const char *key : {"41_key_new_feed_9", "41_key_invite_3", "41_key_new_feed_10"}) {
            AlertBoxHive r;
            r.id = QString::fromLatin1(key);
            r.alertType = QStringLiteral("NEW_FEED");
            QVERIFY(box->put(r.id, r));
        }
        QCOMPARE(box->keys(), (QStringList{"41_key_invite_3", "41_key_new_feed_10", "41_key_new_feed_9"}));
        AlertBoxHive again;
        again.id = QStringLiteral("41_key_new_feed_9");
        again.alertType = QStringLiteral("NEW_FEED");
        again.unreadCount = 2;
        QVERIFY(box->put(again.id, again)); // same key: replaced, not added
        QCOMPARE(box->count(), 3);
        AlertBoxHive marked = box->readAll().at(0);
        marked.isRead = true;
        marked.isAccepted = true;
        QVERIFY(box->putAt(0, marked));
        QVERIFY(!box->putAt(3, marked));
        const auto all = box->readAll();
        QCOMPARE(all.at(0).isAccepted, true);
        QCOMPARE(all.at(2).unreadCount, 2);
        QCOMPARE(box->get(QStringLiteral("41_key_new_feed_9"))->unreadCount, 2);
        QVERIFY(!box->get(QStringLiteral("41_key_nothing_1")));
        QVERIFY(box->wipe());
        QCOMPARE(box->count(), 0);
    }

    void damagedRecordDoesNotHideTheRest() {
        const QString dir = freshDir();
        {
            auto box = AlertBox::open(dir);
            QVERIFY(box->put(full().id, full()));
        }
        sqlite3 *db = nullptr;
        QCOMPARE(
            sqlite3_open(QDir(dir).filePath(QStringLiteral("alertBox.sqlite")).toUtf8().constData(), &db),
            SQLITE_OK);
        QCOMPARE(sqlite3_exec(db, "INSERT INTO alertBox VALUES ('41_key_approve_join_1', x'0800')", nullptr,
                              nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(db);

        LogCapture log;
        auto box = AlertBox::open(dir);
        QCOMPARE(box->readAll(), QList<AlertBoxHive>{full()});
        QCOMPARE(log.count(QStringLiteral("Skipping the unreadable alert 41_key_approve_join_1")), 1);
        QCOMPARE(box->count(), 2); // kept in the file
    }

    void unopenableFileIsMovedAside() {
        const QString dir = freshDir();
        QDir().mkpath(dir);
        QFile f(QDir(dir).filePath(QStringLiteral("alertBox.sqlite")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
        f.close();
        LogCapture log;
        auto box = AlertBox::open(dir);
        QVERIFY(box);
        QCOMPARE(log.count(QStringLiteral("Cannot open the alert store")), 1);
        QVERIFY(box->put(full().id, full()));
        QCOMPARE(QDir(dir).entryList({QStringLiteral("alertBox.sqlite.unreadable-*")}).size(), 1);
    }

    // A wiped store keeps no trace of its records: neither the file nor its journal holds their text,
    // set-aside copies are gone, and the store goes on working.
    void wipeLeavesNoTrace() {
        const QString dir = freshDir();
        auto box = AlertBox::open(dir);
        QVERIFY(box);
        const QByteArray marker = "Ward-7-secret-notice";
        for (int i = 0; i < 300; ++i) {
            AlertBoxHive r = full();
            r.id = QStringLiteral("k%1").arg(i);
            r.data = QJsonObject{{"channelName", QString::fromLatin1(marker) + QString::number(i)},
                                 {"content", QString(200, QLatin1Char('x'))}};
            r.isRead = false;
            QVERIFY(box->put(r.id, r));
        }
        QVERIFY(box->markAllAsRead()); // rewritten records leave old copies in free space
        QFile aside(QDir(dir).filePath(QStringLiteral("alertBox.sqlite.unreadable-20260101000000")));
        QVERIFY(aside.open(QIODevice::WriteOnly));
        aside.write(marker);
        aside.close();
        const auto traces = [&] {
            int n = 0;
            for (const QString &name : QDir(dir).entryList(QDir::Files)) {
                QFile f(QDir(dir).filePath(name));
                n += f.open(QIODevice::ReadOnly) && f.readAll().contains(marker) ? 1 : 0;
            }
            return n;
        };
        QVERIFY(traces() > 0);

        QSignalSpy cleared(box.get(), &AlertBox::cleared);
        QVERIFY(box->wipe());
        QCOMPARE(cleared.count(), 1);
        QCOMPARE(box->count(), 0);
        QCOMPARE(box->unreadCount(), 0);
        QCOMPARE(traces(), 0);
        QVERIFY(!QFile::exists(aside.fileName()));
        QCOMPARE(QFileInfo(QDir(dir).filePath(QStringLiteral("alertBox.sqlite-wal"))).size(), 0);

        QVERIFY(box->put(full().id, full()));
        box.reset();
        auto reopened = AlertBox::open(dir);
        QVERIFY(reopened);
        QCOMPARE(reopened->count(), 1);
    }

    // Another process holds the store past the busy time-out, with acknowledged alerts still in its
    // journal: the store stays unopened and untouched, and nothing is lost once the holder lets go.
    // A store that closes while its disk is still full tries once more, and then says in the log how
    // many alerts held in memory are lost (their count only).
    void closingOnAFullDiskSaysWhatIsLost() {
        auto box = AlertBox::open(freshDir());
        QVERIFY(box);
        QVERIFY(box->put(full().id, full()));
        FullDisk disk;
        QVERIFY(disk.isOn());
        LogCapture log;
        for (int i = 0; i < 2; ++i) {
            AlertBoxHive held = full();
            held.id = QStringLiteral("41_key_new_feed_%1").arg(i);
            QVERIFY(!box->keep(held.id, held));
        }
        box.reset();
        QCOMPARE(log.count(QStringLiteral("closes with 2 alerts held in memory")), 1);
    }

    // A data folder that takes no writes (read-only, or immutable as here, which holds for root
    // too): the stored rows show, a new alert is held and listed as on a full disk, said once, and
    // the file stays as it was.
    void aReadOnlyFolderShowsItsRows() {
        const QString dir = freshDir();
        QStringList before;
        {
            auto box = AlertBox::open(dir);
            QVERIFY(box);
            for (int i = 0; i < 10; ++i) {
                AlertBoxHive r = full();
                r.id = QStringLiteral("41_key_invite_%1").arg(200 + i);
                QVERIFY(box->put(r.id, r));
                before << r.id;
            }
        }
        const auto immutable = [&](bool on) {
            QStringList paths{dir};
            for (const QString &name : QDir(dir).entryList(QDir::Files))
                paths << QDir(dir).filePath(name);
            QProcess chattr;
            chattr.start(QStringLiteral("chattr"),
                         QStringList{on ? QStringLiteral("+i") : QStringLiteral("-i")} + paths);
            return chattr.waitForFinished(10000) && chattr.exitCode() == 0;
        };
        QVERIFY2(immutable(true), "chattr +i (the data folder's file system must allow it)");
        auto restore = qScopeGuard([&] { immutable(false); });
        LogCapture log;
        auto box = AlertBox::open(dir);
        QVERIFY(box);
        QCOMPARE(log.count(QStringLiteral("can only be read")), 1);
        QCOMPARE(box->count(), 10);
        QCOMPARE(box->keys(), before);

        AlertBoxHive arrived = full();
        arrived.id = QStringLiteral("41_key_new_feed_1");
        QVERIFY(!box->keep(arrived.id, arrived)); // held, not in the file
        QVERIFY(!box->keepsNewAlerts());
        QCOMPARE(box->unkeptCount(), 1);
        QCOMPARE(box->readAll().size(), 11);
        QCOMPARE(log.count(QStringLiteral("cannot take new alerts")), 1);
        box.reset();
        QVERIFY(immutable(false));
        restore.dismiss();
        QCOMPARE(keysInFile(QDir(dir).filePath(QStringLiteral("alertBox.sqlite"))), before);
    }

    void lockedStoreIsLeftAlone() {
        const QString dir = freshDir();
        const QString file = QDir(dir).filePath(QStringLiteral("alertBox.sqlite"));
        {
            auto box = AlertBox::open(dir);
            QVERIFY(box->put(full().id, full()));
        }
        sqlite3 *holder = nullptr;
        QCOMPARE(sqlite3_open(file.toUtf8().constData(), &holder), SQLITE_OK);
        AlertBoxHive journalled = full();
        journalled.id = QStringLiteral("41_key_invite_8");
        const QByteArray value = journalled.encode();
        sqlite3_stmt *insert = nullptr;
        QCOMPARE(sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr,
                              nullptr),
                 SQLITE_OK);
        QCOMPARE(sqlite3_prepare_v2(holder,
                                    "INSERT INTO alertBox (key, value) VALUES ('41_key_invite_8', ?1)", -1,
                                    &insert, nullptr),
                 SQLITE_OK);
        sqlite3_bind_blob(insert, 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
        QCOMPARE(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_finalize(insert);
        QCOMPARE(sqlite3_exec(holder, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK); // in the journal
        QVERIFY(QFileInfo(file + QStringLiteral("-wal")).size() > 0);

        LogCapture log;
        QVERIFY(!AlertBox::open(dir, 200)); // still held: no store, nothing moved or deleted
        QCOMPARE(log.count(QStringLiteral("it is left as it is")), 1);
        QVERIFY(QDir(dir).entryList({QStringLiteral("*.unreadable-*")}).isEmpty());
        QVERIFY(QFileInfo(file + QStringLiteral("-wal")).size() > 0);

        sqlite3_close(holder);
        auto box = AlertBox::open(dir);
        QVERIFY(box);
        QCOMPARE(box->keys(), (QStringList{full().id, journalled.id}));
    }

    // A damaged page passes the open's first steps but not the integrity check: the store is kept
    // aside once and a new one takes writes.
    void damagedPageIsMovedAside() {
        const QString dir = freshDir();
        const QString file = QDir(dir).filePath(QStringLiteral("alertBox.sqlite"));
        {
            auto box = AlertBox::open(dir);
            for (int i = 0; i < 200; ++i) {
                AlertBoxHive r = full();
                r.id = QStringLiteral("41_key_invite_%1").arg(i, 4, 10, QLatin1Char('0'));
                QVERIFY(box->put(r.id, r));
            }
        }
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.size() >= 4 * 4096);
        f.seek(2 * 4096 + 16); // inside the table's pages, past the file header
        f.write(QByteArray(2048, '\x5a'));
        f.close();

        LogCapture log;
        auto box = AlertBox::open(dir);
        QVERIFY(box);
        QCOMPARE(log.count(QStringLiteral("the integrity check found damage")), 1);
        QCOMPARE(QDir(dir).entryList({QStringLiteral("alertBox.sqlite.unreadable-*")}).size(), 1);
        QCOMPARE(box->count(), 0);
        QVERIFY(box->put(full().id, full()));
        QCOMPARE(box->count(), 1);
    }

    // Once the journal is long, its writes are copied into the database file by a thread of its
    // own while the writes go on; nothing written before, during or after the copy is lost.
    void aLongJournalIsCopiedInTheBackground() {
        const QString dir = freshDir();
        auto box = AlertBox::open(dir);
        QVERIFY(box);
        QSignalSpy copied(box.get(), &AlertBox::checkpointed);
        const int writes = AlertBox::kCheckpointPages * 3 / 2; // a commit adds a page or more
        for (int i = 0; i < writes; ++i)
            QVERIFY(box->put(QStringLiteral("k%1").arg(i, 5, 10, QLatin1Char('0')), full()));
        QTRY_VERIFY_WITH_TIMEOUT(!copied.isEmpty(), 10000);
        QVERIFY(copied.constFirst().at(0).toInt() >= AlertBox::kCheckpointPages);
        QVERIFY(box->put(QStringLiteral("last"), full()));
        QCOMPARE(AlertBox::open(dir)->count(), writes + 1);
        box.reset(); // waits for a copy that may still run
        QCOMPARE(AlertBox::open(dir)->count(), writes + 1);
    }

    void killedWriterLosesNothingAcknowledged() {
        const QString dir = freshDir();
        QProcess writer;
        writer.start(QStringLiteral(OVU_ALERT_STORE_WRITER), {dir});
        QVERIFY(writer.waitForStarted());
        int acked = -1;
        QByteArray pending;
        while (acked < 300 && writer.waitForReadyRead(10000)) {
            pending += writer.readAllStandardOutput();
            qsizetype nl;
            while ((nl = pending.indexOf('\n')) >= 0) {
                const QByteArray line = pending.left(nl);
                pending.remove(0, nl + 1);
                if (line.startsWith("ack "))
                    acked = line.mid(4).toInt();
            }
        }
        QVERIFY(acked >= 300);
        writer.kill(); // SIGKILL: no clean shutdown
        writer.waitForFinished();
        auto box = AlertBox::open(dir);
        const auto all = box->readAll();
        QVERIFY2(all.size() >= acked + 1,
                 qPrintable(QStringLiteral("%1 of %2").arg(all.size()).arg(acked + 1)));
        for (int i = 0; i <= acked; ++i)
            QCOMPARE(all.at(i).unreadCount, i);
    }

    void payloadRecords() {
        const QJsonObject in{{"channelId", 7}, {"channelName", "ก"}};
        const JsonFields out = AlertInviteJoinChannel::fromJson(in).toJson();
        QCOMPARE(out.value(QStringLiteral("receivers")), QJsonValue(QJsonArray{})); // gains an empty list
        QCOMPARE(out.keys().first(), QStringLiteral("channelId"));
        QCOMPARE(out.keys().size(), 11);
        QVERIFY_THROWS_EXCEPTION(RecordError, (void)AlertAdminRemoveChannel::fromJson(
                                                  QJsonObject{{"receivers", QJsonArray{"41"}}}));
        QCOMPARE(alertKey(std::nullopt, "new_feed", 3), QStringLiteral("null_key_new_feed_3"));
        QCOMPARE(alertKey(41, "admin_remove_channel_member", std::nullopt),
                 QStringLiteral("41_key_admin_remove_channel_member_null"));
    }
};

QTEST_GUILESS_MAIN(TestAlertStore)
#include "tst_alert_store.moc"
