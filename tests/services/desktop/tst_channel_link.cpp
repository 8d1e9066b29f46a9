// Channel links as the desktop hands them over: only a well-formed link of ours opens a channel;
// anything else does nothing but log one line that names no part of it.
#include "services/desktop/channel_link.h"

#include "../../common/log_capture.h"

#include <QTest>

// Runs ChannelLink::parse over a table of texts, then gives openChannelLinks a mixed argument list
// and checks which ids reach the handler. Qt Test calls links() once for each row that
// links_data() adds, and the expected ids in the row decide whether the text must parse or be
// refused. The second test works through a handler that stays set between calls, so it installs
// its own and clears it before it ends.
class TestChannelLink : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void links_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("channelId"); // 0: not a link
        QTest::addColumn<qint64>("typeId");
        // The qint64 parameters widen the plain int literals below: QFETCH needs the stored type
        // to match the column's, and values go in column order.
        const auto row = [](const char *name, const char *text, qint64 id, qint64 type) {
            QTest::newRow(name) << QString::fromUtf8(text) << id << type;
        };
        row("internal channel", "ovu-notification://channel/12?type=2", 12, 2);
        row("public channel", "ovu-notification://channel/7?type=1", 7, 1);
        row("scheme and host in capitals", "OVU-NOTIFICATION://CHANNEL/7?type=1", 7, 1);
        row("largest id", "ovu-notification://channel/999999999999999999?type=1", 999999999999999999, 1);
        // Nineteen nines exceed the signed 64-bit maximum, 9223372036854775807, but would still
        // fit an unsigned one; the eighteen nines above fit both.
        row("id past 64 bits", "ovu-notification://channel/9999999999999999999?type=1", 0, 0);
        row("leading zero", "ovu-notification://channel/07?type=1", 0, 0);
        row("id zero", "ovu-notification://channel/0?type=1", 0, 0);
        row("negative id", "ovu-notification://channel/-7?type=1", 0, 0);
        row("id not a number", "ovu-notification://channel/abc?type=1", 0, 0);
        row("digit percent-encoded: the same link", "ovu-notification://channel/%37?type=1", 7, 1);
        // Decoded, %2F would turn the path into 7/8, while %37 above is just the digit 7.
        row("slash percent-encoded", "ovu-notification://channel/7%2F8?type=1", 0, 0);
        row("path climbs", "ovu-notification://channel/7/../../etc/passwd?type=1", 0, 0);
        row("two path parts", "ovu-notification://channel/7/8?type=1", 0, 0);
        row("trailing slash", "ovu-notification://channel/7/?type=1", 0, 0);
        row("no type", "ovu-notification://channel/7", 0, 0);
        row("type 3", "ovu-notification://channel/7?type=3", 0, 0);
        row("type twice", "ovu-notification://channel/7?type=1&type=2", 0, 0);
        row("another query item", "ovu-notification://channel/7?type=1&open=cmd.exe", 0, 0);
        row("fragment", "ovu-notification://channel/7?type=1#x", 0, 0);
        row("user info", "ovu-notification://admin@channel/7?type=1", 0, 0);
        row("port", "ovu-notification://channel:80/7?type=1", 0, 0);
        row("another host", "ovu-notification://evil.example/7?type=1", 0, 0);
        row("another scheme", "https://channel/7?type=1", 0, 0);
        row("scheme only", "ovu-notification:", 0, 0);
        row("spaces", "ovu-notification://channel/7?type=1 --config /tmp/x", 0, 0);
        // 35 characters of a valid link plus 200 spaces. The temporary array lives until the call
        // returns, and row() has copied the text by then.
        row("too long", ("ovu-notification://channel/7?type=1" + QByteArray(200, ' ')).constData(), 0, 0);
    }
    void links() {
        QFETCH(QString, text);
        QFETCH(qint64, channelId);
        QFETCH(qint64, typeId);
        const std::optional<ChannelLink> link = ChannelLink::parse(text);
        QCOMPARE(link.has_value(), channelId != 0);
        // A refused row ends here, since the checks below dereference the optional.
        if (!link)
            return;
        QCOMPARE(link->channelId, channelId);
        QCOMPARE(link->channelTypeId, typeId);
        QCOMPARE(ChannelLink::parse(link->text())->channelId, channelId); // what the menu copies reads back
    }

    // Only the links among a start's arguments open; a malformed one costs one line and names no
    // part of itself (it came from outside).
    void argumentsOpenTheirLinks() {
        QList<qint64> opened;
        setChannelLinkHandler([&](const ChannelLink &link) { opened << link.channelId; });
        LogCapture log;
        const int count = openChannelLinks({QStringLiteral("--config"), QStringLiteral("/etc/x.json"),
                                            QStringLiteral("ovu-notification://channel/5?type=2"),
                                            QStringLiteral("ovu-notification://channel/5;rm -rf ~?type=2"),
                                            QStringLiteral("ovu-notification://channel/6?type=1")});
        // Cleared before the first check, because a failing QCOMPARE returns at once and would
        // leave a handler holding a reference to the dead local list.
        setChannelLinkHandler({});
        QCOMPARE(count, 2);
        // The outer parentheses keep the comma in the braces from splitting the macro's arguments.
        QCOMPARE(opened, (QList<qint64>{5, 6}));
        // Five arguments give two opened links and one logged line, so the option and the file
        // path pass silently.
        QCOMPARE(log.count(QStringLiteral("not a channel link was ignored")), 1);
        QVERIFY(!log.text().contains(QStringLiteral("rm -rf")));
        QCOMPARE(openChannelLinks({QStringLiteral("ovu-notification://channel/5?type=2")}), 0); // no handler
    }
};

QTEST_GUILESS_MAIN(TestChannelLink)
#include "tst_channel_link.moc"
