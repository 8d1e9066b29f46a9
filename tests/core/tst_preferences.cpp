/*
 * Runs the key-value store against a real file in a temporary directory and judges it largely by
 * what another instance on the same path reads back. init() wipes that directory before each test
 * function and each data row, so a test begins without a preferences file. An unnamed
 * Preferences(path()) may be built while the first instance is still alive, so these checks need a
 * setter to have written the file by the time it returns. Where log messages are counted,
 * LogCapture is created before the store, so that anything logged during construction is counted
 * too.
 */
#include "core/preferences.h"

#include "../common/log_capture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QTest>
#include <sys/stat.h>

class TestPreferences : public QObject {
    Q_OBJECT

    QString path() const { return m_dir.filePath(QStringLiteral("nested/prefs.json")); }
    // One directory serves the whole run; its path stays the same while init() empties it between
    // tests.
    QTemporaryDir m_dir;

private Q_SLOTS:
    void init() {
        // QTemporaryDir holds on to the path, so the directory can be deleted and made again under
        // the same name. Without this, a prefs.json left by one test would be loaded by the next.
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
    }

    void typedValuesSurviveARestart() {
        {
            Preferences p(path());
            // init() makes only the top directory, so "nested" has to be created by the store, at
            // the latest during this first write.
            QVERIFY(p.setString(QStringLiteral("user"), QStringLiteral("ciphertext==")));
            QVERIFY(
                p.setStringList(QStringLiteral("topics"), {QStringLiteral("ward-3"), QStringLiteral("ข่าว")}));
            // This is 2^53 + 1, the first whole number a double cannot hold. Stored as a plain
            // JSON double it would come back as 9007199254740992.
            QVERIFY(p.setInt(QStringLiteral("userId"), 9007199254740993LL));
            QVERIFY(p.setBool(QStringLiteral("notifications_enabled"), false));
        }
        const Preferences p(path());
        QCOMPARE(p.getString(QStringLiteral("user")), QStringLiteral("ciphertext=="));
        QCOMPARE(p.getStringList(QStringLiteral("topics")),
                 (QStringList{QStringLiteral("ward-3"), QStringLiteral("ข่าว")}));
        QCOMPARE(p.getInt(QStringLiteral("userId")), 9007199254740993LL);
        // The getter answers an optional, so a stored false has to differ from a key that was
        // never set.
        QCOMPARE(p.getBool(QStringLiteral("notifications_enabled")), false);
        QVERIFY(!p.getString(QStringLiteral("absent")));
    }

    void getOfAnotherTypeAnswersNothing_data() {
        QTest::addColumn<QString>("stored"); // which setter wrote the key
        QTest::newRow("text") << "text";
        QTest::newRow("list") << "list";
        QTest::newRow("integer") << "integer";
        QTest::newRow("boolean") << "boolean";
    }
    void getOfAnotherTypeAnswersNothing() {
        QFETCH(QString, stored);
        Preferences p(path());
        const QString key = QStringLiteral("k");
        // The values are ones a lenient getter could convert: the text "1", a list holding "1",
        // the number 1 and true. The getters must go by the stored type instead.
        if (stored == QLatin1String("text"))
            p.setString(key, QStringLiteral("1"));
        else if (stored == QLatin1String("list"))
            p.setStringList(key, {QStringLiteral("1")});
        else if (stored == QLatin1String("integer"))
            p.setInt(key, 1);
        else
            p.setBool(key, true);
        // Each line checks both directions. In the "integer" row getInt must have a value, while
        // the other three getters must have none.
        QCOMPARE(p.getString(key).has_value(), stored == QLatin1String("text"));
        QCOMPARE(p.getStringList(key).has_value(), stored == QLatin1String("list"));
        QCOMPARE(p.getInt(key).has_value(), stored == QLatin1String("integer"));
        QCOMPARE(p.getBool(key).has_value(), stored == QLatin1String("boolean"));
    }

    void clearRemovesEveryKey() {
        Preferences p(path());
        p.setString(QStringLiteral("user"), QStringLiteral("x"));
        p.setInt(QStringLiteral("userId"), 3);
        QVERIFY(p.clear());
        QVERIFY(!p.containsKey(QStringLiteral("user")));
        // The line above looks at the live instance; this one loads the file again, so clearing
        // memory alone would not pass.
        QVERIFY(!Preferences(path()).containsKey(QStringLiteral("userId")));
    }

    void unreadableFileCountsAsEmpty_data() {
        QTest::addColumn<QByteArray>("content");
        // The length is given because the text starts with a zero byte: QByteArray would otherwise
        // stop there and the file would be empty. The two control bytes and " not json" make 11.
        QTest::newRow("garbage") << QByteArray("\x00\x01 not json", 11);
        QTest::newRow("truncated") << QByteArray("{\"user\": \"abc");
        // This is valid JSON, but its top level is a list and not an object, so it holds no keys.
        QTest::newRow("array") << QByteArray(R"(["user"])");
    }
    void unreadableFileCountsAsEmpty() {
        QFETCH(QByteArray, content);
        // QFile does not create missing folders, and no store has run yet to make "nested".
        QDir().mkpath(QFileInfo(path()).absolutePath());
        QFile f(path());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();

        LogCapture log;
        Preferences p(path());
        QVERIFY(!p.containsKey(QStringLiteral("user")));
        // Loading and the lookup together log the failure once, not once per access.
        QCOMPARE(log.count(QStringLiteral("Cannot read the preferences file")), 1);
        // The old file is kept aside, and the store works again.
        const QStringList aside =
            QDir(QFileInfo(path()).absolutePath()).entryList({QStringLiteral("prefs.json.unreadable-*")});
        // The suffix after the dash is left open, so the copy is found by its prefix alone.
        QCOMPARE(aside.size(), 1);
        QVERIFY(p.setString(QStringLiteral("user"), QStringLiteral("y")));
        QCOMPARE(Preferences(path()).getString(QStringLiteral("user")), QStringLiteral("y"));
        // Sign-out removes the copy (it may hold a session) and leaves the store itself.
        QVERIFY(p.removeUnreadableCopies());
        QVERIFY(QDir(QFileInfo(path()).absolutePath())
                    .entryList({QStringLiteral("prefs.json.unreadable-*")})
                    .isEmpty());
        QCOMPARE(Preferences(path()).getString(QStringLiteral("user")), QStringLiteral("y"));
    }

    void failedWriteKeepsTheValue() {
        // The parent "folder" is a file, so the store cannot be written (root included).
        QFile blocker(m_dir.filePath(QStringLiteral("blocker")));
        // Opening for writing creates the empty file that then stands where a folder would be
        // needed.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        LogCapture log;
        Preferences p(m_dir.filePath(QStringLiteral("blocker/prefs.json")));
        QVERIFY(!p.setString(QStringLiteral("user"), QStringLiteral("x")));
        // A failed set must leave memory as it was. The key had no value before, so it has none
        // now, and the running program does not show a value that a restart would lose.
        QVERIFY(!p.getString(QStringLiteral("user")));
        QCOMPARE(log.count(QStringLiteral("Cannot write the preferences file")), 1);
    }

    // A value set to what it already is writes nothing (the file, synced to disk on every write,
    // stays as it is); a new value, or a file that went away, is written.
    void anUnchangedValueIsNotWrittenAgain() {
        // The inode number stands for "the same file as before": it changes when a write puts a
        // new file in place of the old one. A failed stat gives 0, which the check of the first
        // value rules out.
        const auto fileId = [this] {
            struct stat status {};
            return ::stat(QFile::encodeName(path()).constData(), &status) == 0 ? status.st_ino : ino_t(0);
        };
        Preferences p(path());
        QVERIFY(p.setInt(QStringLiteral("userId"), 7));
        const ino_t first = fileId();
        QVERIFY(first != 0);
        QVERIFY(p.setInt(QStringLiteral("userId"), 7));
        QCOMPARE(fileId(), first);
        QVERIFY(p.setInt(QStringLiteral("userId"), 8));
        QVERIFY(fileId() != first);
        // Memory still holds 8 here, so comparing values alone would skip the next set and leave
        // the file missing.
        QVERIFY(QFile::remove(path()));
        QVERIFY(p.setInt(QStringLiteral("userId"), 8));
        QCOMPARE(Preferences(path()).getInt(QStringLiteral("userId")), 8);
    }

    // The file holds the encrypted session and token: only its owner may read it, whatever the umask,
    // and a file an older version left readable becomes private on the next start.
    void theFileIsPrivate() {
        // With this umask a newly created file would normally be readable by group and others, so
        // the private mode has to come from the store. The umask belongs to the whole process,
        // hence the saved value.
        const mode_t old = ::umask(022);
        const QString file = path();
        Preferences(file).setString(QStringLiteral("jwt"), QStringLiteral("x"));
        // The mask keeps the owner, group and other digits and drops the one for the current user.
        // Mode 0600 seen by its owner reads as 0x6600, which leaves 0x6000, owner read and write.
        QCOMPARE(QFile::permissions(file) & 0x7077, QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(QFile::setPermissions(file, QFile::permissions(file) | QFile::ReadOther | QFile::ReadGroup));
        // Nothing is set after the permissions are widened, so opening the store must be enough to
        // narrow them.
        Preferences reopened(file);
        QCOMPARE(QFile::permissions(file) & 0x7077, QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(reopened.getString(QStringLiteral("jwt")), QStringLiteral("x"));
        ::umask(old);
    }

    void topicRules_data() {
        QTest::addColumn<QStringList>("before"); // "<absent>" for no list
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QStringList>("after");
        // A marker is needed because an empty list is itself a value that can be stored, so it
        // cannot stand for a missing key.
        const QStringList absent{QStringLiteral("<absent>")};
        QTest::newRow("add to absent") << absent << "add"
                                       << "a" << QStringList{"a"};
        QTest::newRow("add new appends") << QStringList{"a"} << "add"
                                         << "b" << QStringList{"a", "b"};
        QTest::newRow("add present unchanged") << QStringList{"a", "b"} << "add"
                                               << "a" << QStringList{"a", "b"};
        QTest::newRow("remove first equal only") << QStringList{"a", "b", "a"} << "remove"
                                                 << "a" << QStringList{"b", "a"};
        QTest::newRow("remove missing unchanged") << QStringList{"a"} << "remove"
                                                  << "z" << QStringList{"a"};
        // Removing from a missing key still stores a list: the result must be an empty list, not
        // an absent value.
        QTest::newRow("remove from absent") << absent << "remove"
                                            << "a" << QStringList{};
    }
    void topicRules() {
        QFETCH(QStringList, before);
        QFETCH(QString, operation);
        QFETCH(QString, topic);
        QFETCH(QStringList, after);
        Preferences p(path());
        if (before != QStringList{QStringLiteral("<absent>")})
            p.setStringList(QStringLiteral("topics"), before);
        // Both operations must report success even when they change nothing, as in the two
        // "unchanged" rows.
        QVERIFY(operation == QLatin1String("add") ? p.addTopic(topic) : p.removeTopic(topic));
        QCOMPARE(Preferences(path()).getStringList(QStringLiteral("topics")), after);
    }
};

// Runs on a QCoreApplication, so no display is needed. The .moc include below supplies the
// meta-object code for a Q_OBJECT class defined in a .cpp file.
QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"
