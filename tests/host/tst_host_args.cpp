// The host's entry arguments: UTF-16 to UTF-8, the program path dropped, bad text empty.

#include "../../host/host_args.h"

#include <QTest>

// Runs host::utf16ToUtf8 over a table of strings and compares bytes, then passes a whole command
// line through host::entryArguments to see both rules work together. One unpaired surrogate
// empties the entire result, so a letter beside it is lost as well.
class TestHostArgs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void conversion_data() {
        QTest::addColumn<QString>("utf16"); // built from code units below
        QTest::addColumn<QByteArray>("utf8");
        QTest::newRow("ascii") << QStringLiteral("--config") << QByteArray("--config");
        QTest::newRow("empty") << QString() << QByteArray();
        // The expected bytes come from Qt's own encoder, so this row compares two encoders instead
        // of checking fixed bytes.
        QTest::newRow("thai") << QStringLiteral("ข่าวสาร") << QString::fromUtf16(u"ข่าวสาร").toUtf8();
        QTest::newRow("two-byte") << QStringLiteral("é") << QByteArray("\xC3\xA9");
        // U+1F4E2 lies above U+FFFF: two UTF-16 units, D83D and DCE2, become four UTF-8 bytes.
        QTest::newRow("surrogate pair")
            << QString::fromUtf16(u"\U0001F4E2") << QByteArray("\xF0\x9F\x93\xA2");
        QTest::newRow("lone high surrogate") << QString(QChar(0xD83D)) << QByteArray();
        QTest::newRow("lone low surrogate") << (QStringLiteral("a") + QChar(0xDCA2)) << QByteArray();
        QTest::newRow("high then letter") << (QString(QChar(0xD83D)) + QStringLiteral("x")) << QByteArray();
    }
    void conversion() {
        QFETCH(QString, utf16);
        QFETCH(QByteArray, utf8);
        // Units are copied by count without conversion, so unpaired surrogates arrive intact.
        const std::u16string text(reinterpret_cast<const char16_t *>(utf16.utf16()), size_t(utf16.size()));
        QCOMPARE(QByteArray::fromStdString(host::utf16ToUtf8(text)), utf8);
    }

    void programPathDropped() {
        const std::vector<std::u16string> commandLine{u"C:\\Program Files\\ovu.exe", u"--config", u"a b.json",
                                                      std::u16string(1, char16_t(0xD800))};
        const std::vector<std::string> arguments = host::entryArguments(commandLine);
        // Four entries give three: text that fails to convert keeps its slot.
        QCOMPARE(arguments.size(), size_t(3));
        QCOMPARE(arguments[0], std::string("--config"));
        QCOMPARE(arguments[1], std::string("a b.json"));
        QCOMPARE(arguments[2], std::string()); // did not convert
        QVERIFY(host::entryArguments({}).empty());
    }
};

QTEST_GUILESS_MAIN(TestHostArgs)
#include "tst_host_args.moc"
