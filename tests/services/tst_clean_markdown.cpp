#include "services/notifications/show_notification.h"

#include <QTest>

class TestCleanMarkdown : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void table_data() {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("clean");
        QTest::newRow("bold first word") << "**ด่วน** ประชุม"
                                         << "ด่วน  ประชุม";
        QTest::newRow("two lines joined") << "บรรทัดแรก\nบรรทัดสอง"
                                          << "บรรทัดแรกบรรทัดสอง";
        QTest::newRow("date loses its dashes") << "วันที่ 2024-05-01"
                                               << "วันที่ 20240501";
        QTest::newRow("heading") << "# หัวข้อ"
                                 << "หัวข้อ";
        QTest::newRow("deeper heading") << "### Agenda"
                                        << "Agenda";
        QTest::newRow("quote") << "> quoted"
                               << "quoted";
        QTest::newRow("numbered list") << "1. first"
                                       << "first";
        QTest::newRow("dashed list") << "- item"
                                     << "item";
        QTest::newRow("code and strike") << "`code` ~~old~~"
                                         << "code   old";
        QTest::newRow("tag") << "a <b>bold</b> c"
                             << "a  bold  c";
        QTest::newRow("rule") << "---"
                              << "";
        QTest::newRow("tabs and CRLF removed") << "a\tb\r\nc"
                                               << "abc";
        QTest::newRow("plain text unchanged") << "plain"
                                              << "plain";
    }
    void table() {
        QFETCH(QString, markdown);
        QFETCH(QString, clean);
        QCOMPARE(cleanMarkdown(markdown), clean);
    }
};

QTEST_GUILESS_MAIN(TestCleanMarkdown)
#include "tst_clean_markdown.moc"
