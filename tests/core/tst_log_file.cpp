// The log file: the console's lines in a file of their own, written off the calling thread and
// rotated by size.
#include "core/log_file.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>

#include <thread>
#include <vector>

// Drives the log file through ordinary Qt logging calls and then reads back what reached the disk.
// Each test installs the log in a folder of its own under one shared temporary directory, logs
// through the category, flushes and opens the file. The installed log is process-wide state, so
// install has to come before any logging or marking, and flush before any read. What the console
// shows is checked by announcing the expected message to Qt Test beforehand.
Q_LOGGING_CATEGORY(lcLogTest, "LOG TEST")

class TestLogFile : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    // Looks only in the first test's folder. A file that cannot be opened reads as empty, which
    // would satisfy a size limit or a "does not contain" check, so the list of file names is
    // compared first.
    QByteArray read(const QString &name) {
        QFile f(QDir(m_dir.path()).filePath(QStringLiteral("logs/") + name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private Q_SLOTS:
    // Qt Test runs this after the last test, also when a failed check has returned from a test
    // before its own uninstall.
    void cleanupTestCase() { logFile::uninstall(); }

    void linesReachTheFileAndRotate() {
        const QString folder = m_dir.filePath(QStringLiteral("logs"));
        // At most 4096 bytes a file and three files in all, the current one included.
        QVERIFY(logFile::install(folder, 4096, 3));
        QCOMPARE(logFile::currentPath(), QDir(folder).filePath(QStringLiteral("client.log")));
        // Masks out all but the group and other read bits; none of them may be set on the folder.
        QCOMPARE(QFile(folder).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());
        qCInfo(lcLogTest) << "first line";
        logFile::flush();
        QVERIFY(read(QStringLiteral("client.log")).contains("LOG TEST: first line"));

        // Each message is 70 characters (a 10-character label and 60 x's), so 400 make at least
        // 28000 bytes, well over the 3 * 4096 = 12288 that may be kept. The padded number gives
        // every line the same length.
        for (int i = 0; i < 400; ++i)
            qCInfo(lcLogTest).noquote()
                << QStringLiteral("line %1 ").arg(i, 4, 10, QLatin1Char('0')) + QString(60, QLatin1Char('x'));
        logFile::flush();
        const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
        QCOMPARE(files, (QStringList{QStringLiteral("client.log"), QStringLiteral("client.log.1"),
                                     QStringLiteral("client.log.2")}));
        for (const QString &name : files)
            QVERIFY2(read(name).size() <= 4096, qPrintable(name));
        // The newest lines are in the current file, in order; the oldest went with the rotation.
        const QByteArray current = read(QStringLiteral("client.log"));
        QVERIFY(current.contains("line 0399"));
        QVERIFY(current.indexOf("line 0398") < current.indexOf("line 0399"));
        // With its category prefix a line takes over 80 bytes, so a file holds about 50 at most.
        // The current file therefore starts no earlier than about 0350, and the one before it must
        // end in the 03xx lines.
        QVERIFY(read(QStringLiteral("client.log.1")).contains("line 03"));
        QVERIFY(!(read(QStringLiteral("client.log")) + read(QStringLiteral("client.log.1")) +
                  read(QStringLiteral("client.log.2")))
                     .contains("first line"));
    }

    // The file keeps ids, sizes and kinds: the text of a notice, names and e-mail addresses stay on
    // the console. A personal part cannot end its own mark early.
    void personalTextStaysOnTheConsole_data() {
        QTest::addColumn<QString>("personal");
        QTest::addColumn<QString>("after"); // logged after the personal part, outside it
        QTest::addColumn<QString>("fileHas");
        // The count is in UTF-16 units, so Thai vowel and tone marks count one each: 7 + 5 + 1 + 4
        // + 3 characters and 3 spaces make 23.
        QTest::newRow("notice text") << QStringLiteral("ผู้ป่วยเตียง 7 ย้าย ICU") << QString()
                                     << QStringLiteral("Content: [23 chars withheld]");
        // The text has 6 units, but the embedded mark is dropped before counting, leaving 5. The
        // id that follows must survive.
        QTest::newRow("a mark inside the text")
            << QStringLiteral("a") + QChar(0xFDD1) + QStringLiteral("leak") << QStringLiteral(" id=5")
            << QStringLiteral("Content: [5 chars withheld] id=5");
        QTest::newRow("address outside a mark")
            << QStringLiteral("x") << QStringLiteral(" from thanakorn.w@hospital.go.th")
            << QStringLiteral("Content: [1 chars withheld] from [e-mail withheld]");
    }
    void personalTextStaysOnTheConsole() {
        QFETCH(QString, personal);
        QFETCH(QString, after);
        QFETCH(QString, fileHas);
        const QString folder = m_dir.filePath(QStringLiteral("logs3"));
        QVERIFY(logFile::install(folder));
        QString shown = personal;
        shown.remove(QChar(0xFDD1));
        // Must be registered before the message is logged; the test fails if it never arrives. The
        // console text is whole, without the marks.
        QTest::ignoreMessage(QtInfoMsg, qPrintable(QStringLiteral("Content: ") + shown + after));
        // Joined into one string first, because streaming the parts separately would put spaces
        // between them.
        qCInfo(lcLogTest).noquote() << QStringLiteral("Content: ") + logFile::personal(personal) + after;
        logFile::flush();
        QFile log(QDir(folder).filePath(QStringLiteral("client.log")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString file = QString::fromUtf8(log.readAll());
        QVERIFY2(file.contains(fileHas), qPrintable(file));
        QVERIFY2(!file.contains(QStringLiteral("ผู้ป่วย")) && !file.contains(QStringLiteral("leak")) &&
                     !file.contains(QStringLiteral("@hospital")),
                 qPrintable(file));
        logFile::uninstall();
        // Without a log file nothing is marked.
        QCOMPARE(logFile::personal(QStringLiteral("ข่าว")), QStringLiteral("ข่าว"));
    }

    // What a broker sent (an unknown command with NUL, escape and bell bytes, a line break) reaches
    // neither the console nor the file as control characters.
    void controlCharactersAreEscaped() {
        const QString folder = m_dir.filePath(QStringLiteral("logs4"));
        QVERIFY(logFile::install(folder));
        // 0x9b is a control character above the ASCII range, so a test for values below 0x20 alone
        // would miss it.
        const QString hostile = QStringLiteral("unknown command \"X") + QChar(0) + QChar(0x1b) +
                                QStringLiteral("[2J") + QChar(7) + QChar(0x9b) +
                                QStringLiteral("\nFORGED: ok\"");
        QTest::ignoreMessage(QtWarningMsg,
                             "Protocol error from the broker: unknown command \"X\\x00\\x1b[2J\\x07\\x9b"
                             "\\x0aFORGED: ok\"");
        qCWarning(lcLogTest).noquote() << QStringLiteral("Protocol error from the broker:") << hostile;
        logFile::flush();
        QFile log(QDir(folder).filePath(QStringLiteral("client.log")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray file = log.readAll();
        QVERIFY2(file.contains("X\\x00\\x1b[2J\\x07\\x9b\\x0aFORGED: ok"), file.constData());
        // The one break is the line's own ending; the break inside the message became the text
        // \x0a.
        QCOMPARE(file.count('\n'), 1); // one line
        // The cast matters where char is signed: bytes of 0x80 and up would compare as negative.
        for (const char c : file)
            QVERIFY(c == '\n' || quint8(c) >= 0x20);
        logFile::uninstall();
    }

    // Lines from other threads land too, whole.
    void otherThreads() {
        const QString folder = m_dir.filePath(QStringLiteral("logs2"));
        QVERIFY(logFile::install(folder));
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([t] {
                for (int i = 0; i < 50; ++i)
                    qCInfo(lcLogTest).noquote() << QStringLiteral("thread %1 line %2").arg(t).arg(i);
            });
        // All threads are joined before the flush, so every line has been logged by then.
        for (auto &thread : threads)
            thread.join();
        logFile::flush();
        QFile f(QDir(folder).filePath(QStringLiteral("client.log")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        int ours = 0;
        // A line counts once however many messages it holds, so two run together would bring the
        // total below 4 * 50 = 200. Only the current file is read, so all 200 must also fit
        // without a rotation.
        for (const QByteArray &line : lines)
            ours += line.contains("LOG TEST: thread ") ? 1 : 0;
        QCOMPARE(ours, 200);
    }
};

QTEST_GUILESS_MAIN(TestLogFile)
#include "tst_log_file.moc"
