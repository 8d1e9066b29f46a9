// Text from the network on screen: names are plain text, notices never reach hosts we did not
// configure, HTML inside a notice is shown as text, and a long notice is laid out a part at a time.
#include "core/app_config.h"
#include "core/qml_engine.h"
#include "core/screen_utils.h"

#include "../common/log_capture.h"
#include "../common/quick_helpers.h"
#include "../common/test_backend.h"
#include "../common/test_support.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

namespace {
// The smallest PNG there is: one transparent pixel.
const QByteArray kPixel = QByteArray::fromBase64(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==");
} // namespace

class TestUntrustedText : public QObject {
    Q_OBJECT
    TestBackend m_configured; // the backend and its picture server
    TestBackend m_outside;    // a host nobody configured

    // Builds a scene from inline QML and hands its ownership to the caller. The component ends
    // with this function, but the created object still needs the engine, so the engine must
    // outlive the result. On a QML error the reason is logged and the result is null, which
    // callers check.
    std::unique_ptr<QObject> show(QQmlEngine &engine, const QByteArray &qml) {
        QQmlComponent component(&engine);
        component.setData(qml,
                          QUrl::fromLocalFile(QDir::temp().filePath(QStringLiteral("untrusted_test.qml"))));
        if (!component.isReady())
            qWarning().noquote() << component.errorString();
        std::unique_ptr<QObject> root(component.create());
        return root;
    }

private Q_SLOTS:
    void initTestCase() {
        AppConfig config = exampleConfigFor(m_configured.port());
        config.avatarBaseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/avatar").arg(m_configured.port()));
        AppConfig::setGlobal(config);
        for (TestBackend *server : {&m_configured, &m_outside})
            for (const QString &path :
                 {QStringLiteral("/x.png"), QStringLiteral("/y.png"), QStringLiteral("/z.png")})
                server->on(path, [](const QHttpServerRequest &) {
                    return TestBackend::Reply{200, kPixel, "image/png"};
                });
    }

    // Scheme, host and port all have to match a configured address; each refused backend row
    // changes just one of the last or first of these and keeps the rest.
    void allowedHosts_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        const AppConfig &c = AppConfig::global();
        QTest::newRow("backend")
            << QStringLiteral("http://127.0.0.1:%1/api/v1/upload-images/a.png").arg(c.backendPort) << true;
        QTest::newRow("backend, other port")
            << QStringLiteral("http://127.0.0.1:%1/a.png").arg(c.backendPort + 1) << false;
        QTest::newRow("backend, other scheme")
            << QStringLiteral("https://127.0.0.1:%1/a.png").arg(c.backendPort) << false;
        // The avatar service shares the backend's scheme, host and port in this configuration.
        QTest::newRow("avatar service")
            << c.avatarBaseUrl.resolved(QUrl(QStringLiteral("9.x/initials/svg"))).toString() << true;
        QTest::newRow("outside host") << QStringLiteral("http://tracker.example.org/p.gif") << false;
        // A resource is compiled into the program, so it needs no host to be allowed.
        QTest::newRow("resource") << QStringLiteral("qrc:/assets/images/AppIcon.svg") << true;
        QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1/a.png") << false;
    }
    void allowedHosts() {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        // Only the decision is tested here, without any request; hostileTextReachesNoHost covers
        // the effect on loading.
        QCOMPARE(isAllowedUrl(QUrl(url)), allowed);
    }

    // A channel named like markup is shown as its letters, and fetches nothing; a notice's Markdown
    // picture from the configured picture server loads, one from anywhere else and raw HTML do not.
    void hostileTextReachesNoHost() {
        // One scene holds every widget under test, with the same hostile name in each, so a single
        // wait and a single request list cover them together.
        QQmlEngine engine;
        prepareQmlEngine(engine);
        // Created before the scene, because refused pictures are logged while it loads.
        LogCapture log;
        const QByteArray name =
            QStringLiteral("<img src=\"http://127.0.0.1:%1/x.png\">ห้องฉุกเฉิน").arg(m_outside.port()).toUtf8();
        // In this text %1 is the outside server, used twice, and %2 the configured one. Both
        // Markdown pictures have the path /y.png, so nothing but the port tells the allowed one
        // from the refused one.
        const QByteArray content =
            QStringLiteral(
                "**ด่วน** ![แผนที่](http://127.0.0.1:%1/y.png)\n\n![แผนที่](http://127.0.0.1:%2/y.png)\n\n"
                "<img src=\"http://127.0.0.1:%1/z.png\"> <b>ตัวหนา</b>")
                .arg(m_outside.port())
                .arg(m_configured.port())
                .toUtf8();
        // As QML string literals.
        const QByteArray nameText = QByteArray(name).replace('"', "\\\"");
        // A QML string literal cannot hold a bare quote or line break, so both are written as
        // escapes; the widget receives the original text again.
        const QByteArray contentText = QByteArray(content).replace('"', "\\\"").replace("\n", "\\n");
        const auto root = show(engine, R"QML(
import QtQuick
import Ovu
Window {
    width: 600; height: 500; visible: true
    Column {
        width: parent.width
        ThemedText { objectName: "name"; text: ")QML" +
                                           nameText + R"QML(" }
        ChannelTitle {
            width: parent.width
            index: 0; channelId: 1; channelTypeId: 1; subscribeCount: 2
            isSubscribed: false; isWaitApprove: false
            channelName: ")QML" + nameText +
                                           R"QML("
            channelDesc: ")QML" + nameText +
                                           R"QML("
        }
        UserMemberItemWidget {
            width: parent.width
            googleUserId: 7; item: ({})
            displayNameTh: ")QML" + nameText +
                                           R"QML("
            displayNameEn: ")QML" + nameText +
                                           R"QML("
        }
        FeedItemWidget {
            width: parent.width
            message: ({ id: "n1", contentType: "TEXT", content: ")QML" +
                                           contentText + R"QML(" })
        }
    }
    Snackbar { objectName: "bar"; title: ")QML" +
                                           nameText + R"QML("; message: "x"; y: 400 }
}
)QML");
        QVERIFY(root);
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // That something does not happen cannot be waited for, so the scene simply gets half a
        // second in which a wrong request could arrive.
        QTest::qWait(500);
        // The message names the first path that was asked for; value(0) is also valid on an empty
        // list.
        QVERIFY2(m_outside.requests.isEmpty(), qPrintable(m_outside.requests.value(0).path));

        QQuickItem *label = findVisibleItem(window, QStringLiteral("name"));
        // The text is still the full markup, and the plain format is what keeps it from being
        // interpreted.
        QCOMPARE(label->property("text").toString(), QString::fromUtf8(name));
        QCOMPARE(label->property("textFormat").toInt(), int(Qt::PlainText));
        // Shown as its letters: as wide as the markup text itself.
        QVERIFY(label->implicitWidth() > 200);
        // The directory's row shows a channel's name and description as their letters too.
        for (const QString &part :
             {QStringLiteral("directoryChannelName"), QStringLiteral("directoryChannelDesc")}) {
            // These items belong to ChannelTitle, which received the name as both channelName and
            // channelDesc.
            QQuickItem *text = findVisibleItem(window, part);
            QVERIFY(text);
            QCOMPARE(text->property("text").toString(), QString::fromUtf8(name));
            QCOMPARE(text->property("textFormat").toInt(), int(Qt::PlainText));
        }
        // A member's row shows the names as their letters, and the avatar address takes the name as
        // one query value on the configured avatar host.
        QQuickItem *member = findVisibleItem(window, QStringLiteral("member:7"));
        QVERIFY(member);
        for (const QString &part : {QStringLiteral("memberName"), QStringLiteral("memberEnglishName")}) {
            QQuickItem *text = findVisibleItem(member, part);
            QVERIFY(text);
            // Only the beginning is compared, so the row may add something after the name.
            QVERIFY(text->property("text").toString().startsWith(QString::fromUtf8(name)));
            QCOMPARE(text->property("textFormat").toInt(), int(Qt::PlainText));
        }
        // If the name were pasted in unescaped, `&` would add a second size, `#` would start a
        // fragment and cut off the rest, and `/../` could change the path.
        const QUrl avatar = UiUtils::personAvatar(QStringLiteral("A&size=900#x/../../y.png"));
        QCOMPARE(avatar.host(), AppConfig::global().avatarBaseUrl.host());
        QCOMPARE(avatar.path(), QStringLiteral("/avatar/9.x/initials/svg"));
        // Fully decoded, the seed is the whole name again, so nothing was lost or split off.
        QCOMPARE(QUrlQuery(avatar).queryItemValue(QStringLiteral("seed"), QUrl::FullyDecoded),
                 QStringLiteral("A&size=900#x/../../y.png"));
        // Asking for all values shows that there is one size, 1; the 900 stayed inside the seed.
        QCOMPARE(QUrlQuery(avatar).allQueryItemValues(QStringLiteral("size")),
                 QStringList{QStringLiteral("1")});
        QVERIFY(!avatar.hasFragment());
        // The rows' avatar source gives the same addresses, and tells a change only when there is one.
        AvatarSource source;
        // Counts the notifications: the first seed is one, the change of kind the second, and
        // setting the same seed again adds none, so 2 is expected. Before setKind the address is
        // that of a channel.
        QSignalSpy changed(&source, &AvatarSource::urlChanged);
        source.setSeed(QStringLiteral("A&size=900#x/../../y.png"));
        QCOMPARE(source.url(), UiUtils::channelAvatar(QStringLiteral("A&size=900#x/../../y.png")));
        source.setKind(AvatarSource::Person);
        QCOMPARE(source.url(), avatar);
        source.setSeed(QStringLiteral("A&size=900#x/../../y.png"));
        QCOMPARE(changed.count(), 2);
        QQuickItem *feed = findVisibleItem(window, QStringLiteral("feedContent"));
        QVERIFY(feed);
        const QString shown = feed->property("text").toString(); // rich text built from the Markdown
        // The tag has to appear escaped and must not appear as a tag, so the reader sees its
        // letters and gets no bold text from it.
        QVERIFY2(shown.contains(QLatin1String("&lt;b&gt;")), qPrintable(shown));
        QVERIFY(!shown.contains(QLatin1String("<b>")));
        QVERIFY(log.count(QStringLiteral("A picture from a host that is not configured was refused")) >= 1);
        // The counterpart to the empty outside list: the allowed picture really is fetched, and
        // once, so the silence there is not just pictures being switched off.
        QTRY_COMPARE_WITH_TIMEOUT(m_configured.seen(QStringLiteral("/y.png")).size(), 1, 5000);
    }

    // A long notice shows its first part and a "read more" that adds the next part each time.
    void aLongNoticeIsLaidOutAPartAtATime() {
        // The notice has 9000 letters against steps of 4000, so it takes two taps to show it
        // whole. The window is very high to leave room for the button below the growing text, as
        // clicks must land inside the window.
        QQmlEngine engine;
        prepareQmlEngine(engine);
        const auto root = show(engine, R"QML(
import QtQuick
import Ovu
Window {
    width: 600; height: 3200; visible: true
    FeedItemWidget {
        objectName: "card"
        width: parent.width
        message: ({ id: "n1", contentType: "TEXT", content: "ก".repeat(9000) })
    }
}
)QML");
        QVERIFY(root);
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QQuickItem *card = findVisibleItem(window, QStringLiteral("card"));
        QCOMPARE(card->property("shownChars").toInt(), 4000);
        for (int taps = 0; taps < 2; ++taps) {
            // Looked up again for each tap, since the added text moves the button down.
            QQuickItem *more = findVisibleItem(window, QStringLiteral("feedReadMore"));
            QVERIFY(more);
            QTest::mouseClick(window, Qt::LeftButton, {},
                              more->mapToScene(QPointF(more->width() / 2, more->height() / 2)).toPoint());
            // The limit grows by whole steps and is not cut to the length of the text: 8000 after
            // the first tap, 12000 after the second. As 12000 exceeds 9000, the button is gone
            // afterwards.
            QTRY_COMPARE(card->property("shownChars").toInt(), 4000 * (taps + 2));
        }
        QVERIFY(!findVisibleItem(window, QStringLiteral("feedReadMore")));
        const QString shown =
            findVisibleItem(window, QStringLiteral("feedContent"))->property("text").toString();
        // Counting the letter in the finished text shows that no part was dropped or repeated
        // where the steps meet.
        QCOMPARE(shown.count(QStringLiteral("ก")), 9000);
    }

    // Emoji in a notice are drawn, in colour, from the colour emoji font the package depends on:
    // not as empty boxes.
    void emojiInANoticeAreDrawnInColour() {
        QQmlEngine engine;
        prepareQmlEngine(engine);
        const auto root = show(engine, R"QML(
import QtQuick
import Ovu
Window {
    width: 600; height: 400; visible: true; color: "white"
    FeedItemWidget {
        width: parent.width
        message: ({ id: "n1", contentType: "TEXT", content: "📢🚑 **ประชุมด่วน** 🩺" })
    }
}
)QML");
        QVERIFY(root);
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QQuickItem *content = findVisibleItem(window, QStringLiteral("feedContent"));
        QVERIFY(content);
        QTRY_VERIFY(content->height() > 0);
        QTest::qWait(300);
        const QRect area =
            content->mapRectToScene(QRectF(0, 0, content->width(), content->height())).toRect();
        const QImage drawn = window->grabWindow().copy(area);
        // The text itself is dark on white: only an emoji brings saturated colour.
        qsizetype coloured = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QColor c = drawn.pixelColor(x, y);
                coloured += c.hsvSaturation() > 120 && c.value() > 80;
            }
        QVERIFY2(coloured > 20, qPrintable(QString::number(coloured))); // about 80 for three emoji
    }
};

// The application object is made before the test object, so the two servers, being members, start
// with an application in place.
QTEST_MAIN(TestUntrustedText)
#include "tst_untrusted_text.moc"
