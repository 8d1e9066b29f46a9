/*
 * Runs Markdown notices through cleanMarkdown, markdownPreview and UiUtils::cleanMarkdown and
 * compares the results, character by character, with fixed expectations. Qt Test pairs a function
 * with the one of the same name ending in _data and runs it once per row of that table. The first
 * table spells out both outputs for one Markdown construct or lookalike at a time. The second
 * holds inputs that must come back unchanged, so its expectation is computed from the input.
 */
#include "core/markdown_text.h"
#include "core/screen_utils.h"
#include "services/notifications/show_notification.h"

#include <QTest>

// A notice reaches the reader with every character of its words: the toast keeps its lines, the
// followed list's preview puts them on one line. Only Markdown's own marks go.
class TestCleanMarkdown : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The toast and preview columns differ where the notice has several lines: a newline in the
    // toast is one space in the preview. The row with the override characters also differs by the
    // closing U+202C and U+2069 that only the preview gets. The plain literals become QString
    // through UTF-8, so the file has to stay in that encoding.
    void notices_data() {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("preview");
        QTest::newRow("lot number of a recall") << "**เรียกคืนยา** ล็อต IV-2567-118 หยุดใช้ทันที"
                                                << "เรียกคืนยา ล็อต IV-2567-118 หยุดใช้ทันที"
                                                << "เรียกคืนยา ล็อต IV-2567-118 หยุดใช้ทันที";
        QTest::newRow("dates keep their dashes and slashes")
            << "ประชุมวันที่ 2024-05-01 (1/5/2567) เวลา 13:30-15:00 น."
            << "ประชุมวันที่ 2024-05-01 (1/5/2567) เวลา 13:30-15:00 น."
            << "ประชุมวันที่ 2024-05-01 (1/5/2567) เวลา 13:30-15:00 น.";
        // A dash is a list mark only when a space follows it. The second line starts with -20, so
        // it is a number and keeps its sign, even at the start of a line where a bullet would
        // stand.
        QTest::newRow("negative numbers") << "ตู้เย็นวัคซีน -5 °C ต่ำกว่าเกณฑ์ (2 ถึง 8)\n-20 คือช่องแช่แข็ง"
                                          << "ตู้เย็นวัคซีน -5 °C ต่ำกว่าเกณฑ์ (2 ถึง 8)\n-20 คือช่องแช่แข็ง"
                                          << "ตู้เย็นวัคซีน -5 °C ต่ำกว่าเกณฑ์ (2 ถึง 8) -20 คือช่องแช่แข็ง";
        QTest::newRow("phone numbers") << "โทร 02-123-4567 ต่อ 1234 หรือ +66-81-234-5678"
                                       << "โทร 02-123-4567 ต่อ 1234 หรือ +66-81-234-5678"
                                       << "โทร 02-123-4567 ต่อ 1234 หรือ +66-81-234-5678";
        // Without angle brackets or link syntax the address is ordinary text: its dashes, question
        // mark and underscore all stay.
        QTest::newRow("bare address with dashes") << "อ่านที่ https://example.org/hand-hygiene-2567?id=7_a"
                                                  << "อ่านที่ https://example.org/hand-hygiene-2567?id=7_a"
                                                  << "อ่านที่ https://example.org/hand-hygiene-2567?id=7_a";
        // The label stays and the address is dropped. The autolink row is the opposite case: there
        // the address is itself the text, so only the brackets go.
        QTest::newRow("link keeps its text") << "ดู [แนวทาง HAD](https://example.org/had-guide) ก่อนจ่ายยา"
                                             << "ดู แนวทาง HAD ก่อนจ่ายยา"
                                             << "ดู แนวทาง HAD ก่อนจ่ายยา";
        QTest::newRow("autolink in angle brackets") << "ลงทะเบียน <https://example.org/a-b>"
                                                    << "ลงทะเบียน https://example.org/a-b"
                                                    << "ลงทะเบียน https://example.org/a-b";
        // Markdown usually renders a single newline inside a paragraph as a space. The toast keeps
        // it as a line break; only the preview turns it into a space.
        QTest::newRow("lines of a paragraph") << "บรรทัดแรก\nบรรทัดสอง"
                                              << "บรรทัดแรก\nบรรทัดสอง"
                                              << "บรรทัดแรก บรรทัดสอง";
        // The list starts right under a text line, with no blank line between, and must still be
        // seen as a list.
        QTest::newRow("list items after a line")
            << "ยาที่ต้องระวัง HAD\n- แนวทาง Heparin\n- KCl 20 mEq\n- Insulin"
            << "ยาที่ต้องระวัง HAD\nแนวทาง Heparin\nKCl 20 mEq\nInsulin"
            << "ยาที่ต้องระวัง HAD แนวทาง Heparin KCl 20 mEq Insulin";
        // The numbers are part of the words, so they stay with their own delimiter. Going from
        // "2." to "3)" starts a new list in Markdown, and that list must begin at 3, not at 1. The
        // blank line before the list leaves no empty line in the toast.
        QTest::newRow("ordered list keeps its numbers") << "ขั้นตอน:\n\n1. ล้างมือ\n2. สวมถุงมือ\n3) ทิ้งขยะติดเชื้อ"
                                                        << "ขั้นตอน:\n1. ล้างมือ\n2. สวมถุงมือ\n3) ทิ้งขยะติดเชื้อ"
                                                        << "ขั้นตอน: 1. ล้างมือ 2. สวมถุงมือ 3) ทิ้งขยะติดเชื้อ";
        // The box goes together with the bullet, so a ticked and an open item read the same.
        QTest::newRow("task list") << "- [x] ตรวจรถเข็นฉุกเฉิน\n- [ ] นับยา"
                                   << "ตรวจรถเข็นฉุกเฉิน\nนับยา"
                                   << "ตรวจรถเข็นฉุกเฉิน นับยา";
        // Each table row becomes one line with a space between cells, and the delimiter row
        // vanishes. The last cell, -1, keeps its minus sign.
        QTest::newRow("table becomes its cells") << "| ห้อง | เตียงว่าง |\n|---|---|\n| ICU-1 | 2 |\n| ER | -1 |"
                                                 << "ห้อง เตียงว่าง\nICU-1 2\nER -1"
                                                 << "ห้อง เตียงว่าง ICU-1 2 ER -1";
        QTest::newRow("headings") << "# ประกาศ\n### Agenda 2567\nเนื้อหา"
                                  << "ประกาศ\nAgenda 2567\nเนื้อหา"
                                  << "ประกาศ Agenda 2567 เนื้อหา";
        QTest::newRow("quote") << "> คำสั่ง ผอ. ที่ 12/2567"
                               << "คำสั่ง ผอ. ที่ 12/2567"
                               << "คำสั่ง ผอ. ที่ 12/2567";
        // Marks inside code are literal: B_02 **x** keeps its underscore and asterisks, while the
        // backticks and fence lines go.
        QTest::newRow("inline code and code block") << "รหัส `ICD-10 J18.9`\n\n```\nA-01\nB_02 **x**\n```"
                                                    << "รหัส ICD-10 J18.9\nA-01\nB_02 **x**"
                                                    << "รหัส ICD-10 J18.9 A-01 B_02 **x**";
        QTest::newRow("emphasis and strike") << "*ด่วน* __มาก__ ~~ยกเลิก~~ ***สำคัญ***"
                                             << "ด่วน มาก ยกเลิก สำคัญ"
                                             << "ด่วน มาก ยกเลิก สำคัญ";
        // The blank line above the dashes matters: directly under text, --- would make that text a
        // heading. The rule leaves no empty line behind.
        QTest::newRow("rule between paragraphs") << "ก่อน\n\n---\n\nหลัง"
                                                 << "ก่อน\nหลัง"
                                                 << "ก่อน หลัง";
        QTest::newRow("rule alone") << "---"
                                    << ""
                                    << "";
        QTest::newRow("HTML is shown as text, as in the feed") << "a <b>bold</b> c"
                                                               << "a <b>bold</b> c"
                                                               << "a <b>bold</b> c";
        // Covers a named, a decimal and a hexadecimal entity: 3585 is 0x0E01, the letter ก, and
        // 0x0E02 is ข. A name that is not known stays as typed.
        QTest::newRow("entities decoded") << "AT&amp;T &lt;3 &#3585; &#x0E02; &unknown;"
                                          << "AT&T <3 ก ข &unknown;"
                                          << "AT&T <3 ก ข &unknown;";
        // The doubled backslash is C++ escaping; the Markdown holds 5\*2, and only the backslash
        // is removed.
        QTest::newRow("escaped marks keep their characters") << "ราคา 5\\*2 \\# ไม่ใช่หัวข้อ"
                                                             << "ราคา 5*2 # ไม่ใช่หัวข้อ"
                                                             << "ราคา 5*2 # ไม่ใช่หัวข้อ";
        QTest::newRow("picture keeps its text") << "![ผังอาคาร B-2](https://example.org/b-2.png)"
                                                << "ผังอาคาร B-2"
                                                << "ผังอาคาร B-2";
        // Underscores between letters or digits do not open emphasis, so file names survive.
        QTest::newRow("mixed Thai and English with underscores") << "ไฟล์ report_2567_v2.pdf ของ Ward_5"
                                                                 << "ไฟล์ report_2567_v2.pdf ของ Ward_5"
                                                                 << "ไฟล์ report_2567_v2.pdf ของ Ward_5";
        // The two spaces before the newline are the hard break's mark and must not be left at the
        // end of the toast's line.
        QTest::newRow("hard line break") << "แถวหนึ่ง  \nแถวสอง"
                                         << "แถวหนึ่ง\nแถวสอง"
                                         << "แถวหนึ่ง แถวสอง";
        // CRLF becomes a plain newline in the toast. The tab stays in both outputs, so the preview
        // does not fold all whitespace into spaces.
        QTest::newRow("CRLF and tabs") << "ก\tข\r\nค"
                                       << "ก\tข\nค"
                                       << "ก\tข ค";
        // A line's override ends with the line, also when the preview joins it to the next; every
        // character of the notice stays.
        QTest::newRow("an override ends with its line")
            << QStringLiteral("\u202eแถวหนึ่ง\nแถวสอง \u2067ก")
            << QStringLiteral("\u202eแถวหนึ่ง\nแถวสอง \u2067ก")
            << QStringLiteral("\u202eแถวหนึ่ง\u202c แถวสอง \u2067ก\u2069");
        QTest::newRow("plain text unchanged") << "plain"
                                              << "plain"
                                              << "plain";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }
    void notices() {
        QFETCH(QString, markdown);
        QFETCH(QString, toast);
        QFETCH(QString, preview);
        QCOMPARE(cleanMarkdown(markdown), toast);
        QCOMPARE(markdownPreview(markdown), preview);
        // The screens' preview is the same one-line text.
        QCOMPARE(UiUtils::cleanMarkdown(markdown), preview);
    }

    // A notice that is not valid UTF-8-clean text or is huge still comes back whole.
    void noWordIsLost_data() {
        QTest::addColumn<QString>("markdown");
        // 12 characters repeated 2000 times, less the trailing space: 23,999 characters. Trimming
        // keeps the row about length, not about how whitespace at the end is treated.
        QTest::newRow("long notice") << QString(QStringLiteral("IV-2567-118 ")).repeated(2000).trimmed();
        // Both emoji lie above U+FFFF, so each takes two QChars that must stay together.
        QTest::newRow("lone surrogate-free emoji") << QStringLiteral("📢 ประกาศ 🚑");
        // The text after the NUL must survive, which it would not if the notice passed through a
        // NUL-terminated string.
        QTest::newRow("nul character") << QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    }
    void noWordIsLost() {
        QFETCH(QString, markdown);
        QString expected = markdown;
        // CommonMark replaces U+0000 with U+FFFD, so that is the one change allowed: a, NUL, b
        // comes back as a, U+FFFD, b. For the other rows this line does nothing.
        expected.replace(QChar(0), QChar(0xFFFD));
        QCOMPARE(cleanMarkdown(markdown), expected);
    }
};

// Starts only a QCoreApplication, so the functions tested here have to work without a GUI
// application.
QTEST_GUILESS_MAIN(TestCleanMarkdown)
#include "tst_clean_markdown.moc"
