/*
 * Feeds StompParser hand-built byte strings and compares the frames, heart-beat count,
 * dropped-frame records and failure flag it gives back with the expected ones. The table rows go
 * through feedIn, which cuts the input into chunks, collects what the parser holds and turns
 * frames into text by describe, so that a row can state its result as plain strings. The
 * size-limit test runs its own feeding loop, because it also watches how much the parser buffers
 * between chunks. In both, results are taken after a failed feed too, since frames completed
 * before the error must still come out.
 */
#include "services/stomp/stomp_frame.h"

#include <QTest>

namespace {

/// One line per frame: "COMMAND name=value,name=value [body]".
QByteArray describe(const StompFrame &f) {
    // Headers are listed in the order the frame holds them, repeats included, so a changed order
    // or a lost duplicate shows up as a different string.
    QByteArrayList headers;
    for (const auto &[name, value] : f.headers)
        headers << name.toByteArray() + '=' + value.toByteArray();
    return f.command + ' ' + headers.join(',') + " [" + f.body + ']';
}

// What one run over an input produced. The frames are kept as describe's text, so two runs compare
// with a plain list comparison and a mismatch is readable.
struct Outcome {
    QByteArrayList frames;
    qint64 heartBeats = 0;
    bool failed = false;
};

// Cuts are offsets into the input and must be ascending; the end of the input is added as the last
// one. With ten bytes and a cut at 4 the parser gets bytes 0 to 3, then 4 to 9; with no cuts it
// gets everything in one call.
Outcome feedIn(const QByteArray &input, const QList<qsizetype> &cuts, StompParser::Limits limits = {}) {
    StompParser parser(limits);
    Outcome out;
    qsizetype from = 0;
    QList<qsizetype> points = cuts;
    points << input.size();
    for (const qsizetype to : points) {
        // The chunk is a view into the input, not a copy. After a false return nothing more is
        // fed, and the loop ends with the failure noted.
        if (!parser.feed(QByteArrayView(input.constData() + from, to - from))) {
            out.failed = true;
            break;
        }
        from = to;
    }
    // Runs after a failure as well: the rows that expect both a frame and an error depend on it.
    for (const auto &f : parser.takeFrames())
        out.frames << describe(f);
    out.heartBeats = parser.heartBeats();
    return out;
}

// The headers argument must end each header with its own line feed, because the one added here is
// the blank line that closes the header block. The fixed part is 8 bytes for the command line, 1
// for the blank line and 1 for the closing NUL, which the byte counts further down build on.
QByteArray msg(const QByteArray &headers, const QByteArray &body) {
    return "MESSAGE\n" + headers + "\n" + body + QByteArray(1, '\0');
}

// Four code points of three UTF-8 bytes each, so 12 bytes. Escapes keep the bytes independent of
// the source file's encoding.
const QByteArray thai = "\xe0\xb8\x82\xe0\xb9\x88\xe0\xb8\xb2\xe0\xb8\xa7"; // ข่าว

} // namespace

// Qt Test runs the private slots as tests; a slot whose name ends in _data fills the rows for the
// slot of the same name without that ending.
class TestStompParser : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void table_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArrayList>("frames");
        QTest::addColumn<int>("heartBeats");
        QTest::addColumn<bool>("fails");

        QTest::newRow("LF line ends")
            << msg("subscription:sub-0\ndestination:/topic/a\n", "{}")
            << QByteArrayList{"MESSAGE subscription=sub-0,destination=/topic/a [{}]"} << 0 << false;
        // The NUL is appended as a character because a QByteArray built from a literal without a
        // length stops at the first NUL.
        QTest::newRow("CRLF line ends") << QByteArray("MESSAGE\r\nsubscription:sub-1\r\n\r\nhi") + '\0'
                                        << QByteArrayList{"MESSAGE subscription=sub-1 [hi]"} << 0 << false;
        QTest::newRow("mixed line ends")
            << QByteArray("RECEIPT\r\nreceipt-id:disconnect-0\n\r\n") + '\0'
            << QByteArrayList{"RECEIPT receipt-id=disconnect-0 []"} << 0 << false;
        // Four bytes but three beats: the carriage return and line feed in the middle count as one
        // line end.
        QTest::newRow("lone heart-beats") << QByteArray("\n\r\n\n") << QByteArrayList{} << 3 << false;
        // Line ends between frames count as heart-beats, not as the start of a frame: two after
        // the first NUL and one after the second make 3.
        QTest::newRow("EOLs after NUL")
            << QByteArray("RECEIPT\nreceipt-id:r\n\n") + '\0' + "\n\n" + "RECEIPT\nreceipt-id:s\n\n" + '\0' +
                   "\r\n"
            << QByteArrayList{"RECEIPT receipt-id=r []", "RECEIPT receipt-id=s []"} << 3 << false;
        QTest::newRow("two frames in one message")
            << msg("subscription:sub-0\n", "a") + msg("subscription:sub-1\n", "b")
            << QByteArrayList{"MESSAGE subscription=sub-0 [a]", "MESSAGE subscription=sub-1 [b]"} << 0
            << false;
        // The length is in bytes, not characters: four characters give content-length 12. Counting
        // characters would end the body after 4 bytes and fail on the missing NUL.
        QTest::newRow("Thai body and header")
            << msg("destination:/topic/" + thai + "\ncontent-length:" + QByteArray::number(thai.size()) +
                       "\n",
                   thai)
            << QByteArrayList{"MESSAGE destination=/topic/" + thai + ",content-length=12 [" + thai + "]"} << 0
            << false;
        // With a count, the NUL at index 2 is body data. Read without it, the body would end at
        // "ab" and "cd" would be taken for the next command.
        QTest::newRow("NUL inside a counted body")
            << msg("content-length:5\n", QByteArray("ab\0cd", 5))
            << QByteArrayList{"MESSAGE content-length=5 [" + QByteArray("ab\0cd", 5) + "]"} << 0 << false;
        // After the two counted bytes "ab" the next byte must be NUL; it is "c", so the frame is
        // an error and is not delivered.
        QTest::newRow("missing NUL after counted body")
            << QByteArray("MESSAGE\ncontent-length:2\n\nabc") + '\0' << QByteArrayList{} << 0 << true;
        QTest::newRow("content-length not a number")
            << msg("content-length:ten\n", "x") << QByteArrayList{} << 0 << true;
        QTest::newRow("content-length negative")
            << msg("content-length:-1\n", "x") << QByteArrayList{} << 0 << true;
        // The number is too large for a 64-bit integer. It has to be refused as malformed, not
        // wrapped round or cut down to some usable length.
        QTest::newRow("content-length overflowing")
            << msg("content-length:99999999999999999999999\n", "x") << QByteArrayList{} << 0 << true;
        // A valid number, so no protocol error. The input ends long before the announced 5000000
        // bytes have passed, so the parser is still skipping: no frame and no failure.
        QTest::newRow("content-length over the limit is skipped, not kept")
            << msg("content-length:5000000\n", "x") << QByteArrayList{} << 0 << false;
        QTest::newRow("unknown command") << QByteArray("HELLO\n\n") + '\0' << QByteArrayList{} << 0 << true;
        QTest::newRow("lower-case command")
            << QByteArray("message\n\n") + '\0' << QByteArrayList{} << 0 << true;
        // The escaped colon in the name must not act as the separator, so the line is split at the
        // first plain colon and decoded afterwards: a\cb becomes a:b.
        QTest::newRow("escapes decoded") << msg("a\\cb:x\\\\y\\nz\\rw\\c\n", "")
                                         << QByteArrayList{"MESSAGE a:b=x\\y\nz\rw: []"} << 0 << false;
        // STOMP 1.2 defines escapes for carriage return, line feed, colon and backslash only;
        // another letter after the backslash is an error, not text to pass through.
        QTest::newRow("tab escape is fatal") << msg("a:b\\tc\n", "") << QByteArrayList{} << 0 << true;
        // The backslash is the last byte of its line, so there is no letter to complete the
        // escape, and it must not swallow the line end.
        QTest::newRow("trailing backslash is fatal") << msg("a:bc\\\n", "") << QByteArrayList{} << 0 << true;
        // STOMP 1.2 leaves CONNECT and CONNECTED headers unescaped, so the value keeps its
        // backslashes byte for byte.
        QTest::newRow("CONNECTED is never unescaped")
            << QByteArray("CONNECTED\nserver:x\\cy\\\\\nversion:1.2\n\n") + '\0'
            << QByteArrayList{"CONNECTED server=x\\cy\\\\,version=1.2 []"} << 0 << false;
        QTest::newRow("header without colon") << msg("nocolon\n", "") << QByteArrayList{} << 0 << true;
        QTest::newRow("repeated headers kept in order")
            << msg("k:first\nk:second\n", "") << QByteArrayList{"MESSAGE k=first,k=second []"} << 0 << false;
        QTest::newRow("frame before an error survives")
            << msg("a:1\n", "ok") + "BOGUS\n\n" + '\0' << QByteArrayList{"MESSAGE a=1 [ok]"} << 0 << true;

        // One header more than 64, with hardly any bytes, so it is the number of headers that
        // drops the frame. A drop is not a failure.
        QByteArray manyHeaders;
        for (int i = 0; i < 65; ++i)
            manyHeaders += "h" + QByteArray::number(i) + ":v\n";
        QTest::newRow("too many headers are dropped")
            << msg(manyHeaders, "") << QByteArrayList{} << 0 << false;
    }

    // Every row gives the same result whole, split at any byte, and one byte at a time.
    void table() {
        QFETCH(QByteArray, input);
        QFETCH(QByteArrayList, frames);
        QFETCH(int, heartBeats);
        QFETCH(bool, fails);

        const Outcome whole = feedIn(input, {});
        QCOMPARE(whole.frames, frames);
        QCOMPARE(whole.failed, fails);
        // A row that fails says nothing about heart-beats, so the count is compared only for input
        // that parses to its end.
        if (!fails)
            QCOMPARE(whole.heartBeats, qint64(heartBeats));

        // Both pieces are non-empty. This reaches cuts inside a line end, an escape or a counted
        // body; for the four bytes of the heart-beat row, cut 2 falls between carriage return and
        // line feed, which must still give one beat.
        for (qsizetype cut = 1; cut < input.size(); ++cut) {
            const Outcome split = feedIn(input, {cut});
            QVERIFY2(split.frames == frames && split.failed == fails,
                     qPrintable(QStringLiteral("split at %1").arg(cut)));
            if (!fails)
                QCOMPARE(split.heartBeats, qint64(heartBeats));
        }
        // Each offset from 1 to the last byte is a cut, so with the end added by feedIn the parser
        // gets one byte per call and must carry its state across all of them.
        QList<qsizetype> everyByte;
        for (qsizetype i = 1; i < input.size(); ++i)
            everyByte << i;
        const Outcome bytewise = feedIn(input, everyByte);
        QCOMPARE(bytewise.frames, frames);
        QCOMPARE(bytewise.failed, fails);
    }

    // The frame keeps both values, as the table row on repeated headers shows; the lookup by name
    // returns the first, which is the rule STOMP 1.2 sets.
    void repeatedHeaderFirstWins() {
        StompParser parser;
        QVERIFY(parser.feed(msg("subscription:sub-3\nsubscription:sub-9\n", "")));
        QCOMPARE(parser.takeFrames().first().header("subscription"), QByteArray("sub-3"));
    }

    // A frame over the size limit is dropped and named; the frames around it arrive, whatever the
    // chunking, and a dropped frame that breaks the protocol still fails.
    void oversizedFramesAreDropped_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArrayList>("frames");
        QTest::addColumn<QByteArrayList>("dropped"); // "COMMAND destination bytes"
        QTest::addColumn<bool>("fails");
        // Larger than the 1024-byte frame limit used by the test, so a frame holding it as body or
        // header value is dropped.
        const QByteArray big(2000, 'x');
        const QByteArray before = msg("a:1\n", "before"), after = msg("a:2\n", "after");
        const QByteArrayList both{"MESSAGE a=1 [before]", "MESSAGE a=2 [after]"};
        QTest::newRow("counted") << before + msg("destination:/topic/x\ncontent-length:2000\n", big) + after
                                 << both << QByteArrayList{"MESSAGE /topic/x 2050"}
                                 << false; // 50 header bytes and the body
        // With no destination header that field is empty, hence the two spaces. The sum is 8 for
        // the command line, 20 for the length header, 1 for the blank line and 2000 for the body;
        // the closing NUL is not counted.
        QTest::newRow("counted, NUL inside")
            << before + msg("content-length:2000\n", big.left(500) + '\0' + big.left(1499)) + after << both
            << QByteArrayList{"MESSAGE  2029"} << false;
        QTest::newRow("uncounted") << before + msg("destination:/topic/y\n", big) + after << both
                                   << QByteArrayList{"MESSAGE /topic/y 2030"} << false;
        // The "z" stands where the NUL belongs. The dropped frame is still reported with its 2029
        // bytes, the "z" left out, but the error ends parsing and the frame after it never
        // arrives.
        QTest::newRow("counted, no NUL after the body")
            << before + "MESSAGE\ncontent-length:2000\n\n" + big + "z" + after
            << QByteArrayList{"MESSAGE a=1 [before]"} << QByteArrayList{"MESSAGE  2029"} << true;
        // Headers too large to keep are dropped like a large body: skipped to the end of the frame,
        // counted by its content-length when a header gives one.
        QTest::newRow("a header line over the limit")
            << before + msg("h:" + big + "\n", "body") + after << both << QByteArrayList{"MESSAGE  2016"}
            << false; // command 8, the line 2003, the blank line 1, the body 4
        // The length read before the oversized line must survive the switch to skipping. Ending at
        // the NUL inside the body would leave "defgh" to be read as a command.
        QTest::newRow("headers over the limit, counted body with a NUL inside")
            << before + msg("content-length:9\nh:" + big + "\n", QByteArray("abc\0defgh", 9)) + after << both
            << QByteArrayList{"MESSAGE  2038"} << false; // 8 + 17 + 2003 + 1 + 9
        // Header lines must still be examined while the frame is being skipped, or this length
        // would be missed and the body would end at its inner NUL.
        QTest::newRow("headers over the limit, the length after the long line")
            << before + msg("h:" + big + "\ncontent-length:3\n", QByteArray("a\0b", 3)) + after << both
            << QByteArrayList{"MESSAGE  2032"} << false; // 8 + 2003 + 17 + 1 + 3
        QByteArray many;
        for (int i = 0; i < 70; ++i)
            many += "h" + QByteArray::number(i) + ":v\n";
        // The headers come to 10 times 5 plus 60 times 6, or 410 bytes, and the frame to 420. That
        // is well below 1024, so the header count alone causes the drop.
        QTest::newRow("too many headers")
            << before + msg(many, "x") + after << both
            << QByteArrayList{"MESSAGE  " + QByteArray::number(8 + many.size() + 1 + 1)} << false;
        // The count stops with the bad line: 8 + 2003 + 17 is 2028, without the blank line that
        // follows.
        QTest::newRow("headers over the limit with a bad length still fail")
            << before + msg("h:" + big + "\ncontent-length:x\n", "") + after
            << QByteArrayList{"MESSAGE a=1 [before]"} << QByteArrayList{"MESSAGE  2028"}
            << true; // to its length
    }
    void oversizedFramesAreDropped() {
        QFETCH(QByteArray, input);
        QFETCH(QByteArrayList, frames);
        QFETCH(QByteArrayList, dropped);
        QFETCH(bool, fails);
        const StompParser::Limits limits{1024, 64};
        // Cuts move by one byte near both ends, where the small frames, the headers and the frame
        // borders lie, and by seven through the long uniform middle to save time. Cut 0 makes the
        // first part empty.
        for (qsizetype cut = 0; cut < input.size(); cut += (cut < 64 || cut > input.size() - 64) ? 1 : 7) {
            StompParser parser(limits);
            QByteArrayList seenFrames, seenDropped;
            bool failed = false;
            // Highest amount buffered after any feed. The bound checked below is 1024 + 300 = 1324
            // bytes, less than the 2000-byte filler, so a parser that stored the oversized part
            // before dropping it would not pass.
            qsizetype maxPending = 0;
            for (const QByteArrayView part :
                 {QByteArrayView(input).first(cut), QByteArrayView(input).sliced(cut)}) {
                // Small pieces, as a socket hands them on.
                for (qsizetype at = 0; at < part.size() && !failed; at += 300) {
                    failed = !parser.feed(part.sliced(at, std::min<qsizetype>(300, part.size() - at)));
                    maxPending = std::max(maxPending, parser.pendingBytes());
                }
            }
            for (const auto &f : parser.takeFrames())
                seenFrames << describe(f);
            for (const auto &d : parser.takeDropped())
                seenDropped << d.command + ' ' + d.destination + ' ' + QByteArray::number(d.bytes);
            const QString where = QStringLiteral("split at %1").arg(cut);
            QVERIFY2(seenFrames == frames,
                     qPrintable(where + QLatin1String(": ") + QString::fromUtf8(seenFrames.join('|'))));
            QVERIFY2(seenDropped == dropped,
                     qPrintable(where + QLatin1String(": ") + QString::fromUtf8(seenDropped.join('|'))));
            QVERIFY2(failed == fails, qPrintable(where));
            // What the parser keeps stays within the limit and one piece of input.
            QVERIFY2(maxPending <= limits.maxFrameBytes + 300, qPrintable(where));
        }
    }

    void serializeRoundTrip_data() {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("value");
        // The value holds all four characters that need an escape: colon, backslash, line feed and
        // carriage return.
        QTest::newRow("SEND escapes") << QByteArray("SEND") << QByteArray("a:b\\c\nd\re");
        QTest::newRow("CONNECT keeps bytes") << QByteArray("CONNECT") << QByteArray("5000,5000");
    }
    // Frames read whole from a chunk share its memory: they stay intact when the caller's buffer
    // changes or goes, header escapes are decoded without writing into the caller's bytes, and a
    // frame cut by the chunk's end completes from the next one.
    void framesOutliveTheirInput() {
        StompParser parser;
        const QByteArray first = msg("destination:/topic/ward\\c3\nmessage-id:m1\n", thai);
        const QByteArray second = msg("content-length:4\n", QByteArray("ab\0d", 4));
        const QByteArray third = msg("message-id:m3\n", "last");
        // Ten bytes of the third frame are its command line and "me", so the chunk ends inside the
        // name of the message-id header.
        QByteArray input = first + second + third.first(10);
        const QByteArray original = input;
        // The explicit length must be respected although the array goes on: the parser may use
        // only what it was given, and the next call supplies the "me" held back here.
        QVERIFY(parser.feed(input, input.size() - 2)); // the last two bytes are not the parser's
        QVERIFY(parser.feed(QByteArrayView(input).sliced(input.size() - 2)));
        QCOMPARE(input, original); // the escape was decoded in a copy of the header bytes
        input.fill('x');           // the caller reuses its buffer
        input = QByteArray();
        QList<StompFrame> frames = parser.takeFrames();
        QCOMPARE(frames.size(), 2);
        QCOMPARE(frames.at(0).header("destination"), QByteArray("/topic/ward:3"));
        QCOMPARE(frames.at(0).header("message-id"), QByteArray("m1"));
        QCOMPARE(frames.at(0).body, thai);
        QCOMPARE(frames.at(1).body, QByteArray("ab\0d", 4));
        // Index 4 is one past the four body bytes, so this looks at the terminator and not at
        // content.
        QCOMPARE(frames.at(1).body.constData()[4], '\0'); // a body reads as a C string too

        QVERIFY(parser.feed(third.sliced(10)));
        // takeFrames hands over only what was completed since the last call; 2 + 1 gives 3, with
        // no frame returned twice.
        frames += parser.takeFrames();
        QCOMPARE(frames.size(), 3);
        QCOMPARE(frames.at(2).header("message-id"), QByteArray("m3"));
        QCOMPARE(frames.at(2).body, QByteArray("last"));
        // A body changed by its reader is its own.
        frames[0].body.append("!");
        QCOMPARE(frames.at(0).body, thai + '!');
        // Growing the body must not disturb the headers of the same frame, which came from the
        // same chunk.
        QCOMPARE(frames.at(0).header("message-id"), QByteArray("m1"));
    }

    void serializeRoundTrip() {
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, value);
        StompFrame f{command, {}, QByteArray("body\0with nul", 13)};
        // The length header is what brings the body back whole: uncounted, it would end after
        // "body" at the NUL, 4 bytes instead of 13.
        f.addHeader("key", value).addHeader("content-length", "13");
        StompParser parser;
        QVERIFY(parser.feed(f.serialize()));
        const auto frames = parser.takeFrames();
        QCOMPARE(frames.size(), 1);
        // For SEND this holds only if parsing undoes exactly the escapes that serialize wrote; for
        // CONNECT both sides must leave the value alone.
        QCOMPARE(frames[0].header("key"), value);
        QCOMPARE(frames[0].body, f.body);
    }
};

// Supplies a main with a QCoreApplication and no GUI. The moc file is included after it because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestStompParser)
#include "tst_stomp_parser.moc"
