// The pictures a notice names, as whoever wrote it may choose them: local files, devices, pipes,
// data addresses, other hosts, decompression bombs and files too large. None may hurt the client;
// each refused one is drawn as a placeholder that says why.
#include "core/app_config.h"
#include "core/notice_pictures.h"
#include "core/qml_engine.h"
#include "core/screen_utils.h"

#include "../../bench/resident_memory.h"
#include "../common/test_backend.h"
#include "../common/test_support.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

#include <memory>

namespace {

quint32 crc32(const QByteArray &data) {
    quint32 crc = 0xffffffffu;
    for (const char c : data) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray be32(quint32 v) {
    const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(bytes, 4);
}

QByteArray chunk(const QByteArray &type, const QByteArray &data) {
    return be32(quint32(data.size())) + type + data + be32(crc32(type + data));
}

/// A PNG of a few hundred bytes whose header claims @p width x @p height pixels.
QByteArray claimedPng(quint32 width, quint32 height) {
    // One bit per pixel, grey: the first rows of zeros, and no more (the header is what counts).
    const QByteArray header = be32(width) + be32(height) + QByteArray("\x01\x00\x00\x00\x00", 5);
    const QByteArray rows = qCompress(QByteArray(4 * (1 + (width + 7) / 8), '\0')).mid(4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", rows) +
           chunk("IEND", {});
}

QByteArray png(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

/// What the provider made of @p source: the picture it gives the screens.
QImage load(const QString &source) {
    NoticePictures provider;
    QSize size;
    return provider.requestImage(source.mid(QStringLiteral("image://notice/").size()), &size, {});
}

} // namespace

class TestNoticePictures : public QObject {
    Q_OBJECT
    TestBackend m_pictures;
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase() {
        AppConfig::setGlobal(exampleConfigFor(m_pictures.port()));
        loadAppFonts();
        m_pictures.on(QStringLiteral("/images/small.png"), [](const QHttpServerRequest &) {
            return TestBackend::Reply{200, png(40, 30), "image/png"};
        });
        m_pictures.on(QStringLiteral("/images/bomb.png"), [](const QHttpServerRequest &) {
            return TestBackend::Reply{200, claimedPng(20000, 20000), "image/png"};
        });
        m_pictures.on(QStringLiteral("/images/huge-file.png"), [](const QHttpServerRequest &) {
            return TestBackend::Reply{200, png(10, 10) + QByteArray(NoticePictures::kMaxBytes + 1, '\0'),
                                      "image/png"};
        });
        m_pictures.on(QStringLiteral("/images/huge.svg"), [](const QHttpServerRequest &) {
            return TestBackend::Reply{
                200,
                "<svg xmlns='http://www.w3.org/2000/svg' width='200000' height='100000'>"
                "<rect width='200000' height='100000' fill='red'/></svg>",
                "image/svg+xml"};
        });
        m_pictures.on(QStringLiteral("/images/not-a-picture.png"), [](const QHttpServerRequest &) {
            return TestBackend::Reply{200, "hello", "image/png"};
        });
        QVERIFY(mkfifo(QFile::encodeName(m_dir.filePath(QStringLiteral("pipe"))).constData(), 0600) == 0);
    }

    // Every picture of a notice's text goes through the checks, whatever its address.
    void theTextsPicturesAllGoThroughTheChecks() {
        const QString html = UiUtils::noticeHtml(
            QStringLiteral("ก ![z](file:///dev/zero) ข ![r](qrc:/assets/images/AppIcon.svg) "
                           "![w](http://127.0.0.1:%1/images/small.png) ![rel](picture.png)")
                .arg(m_pictures.port()),
            10000);
        const QRegularExpression img(QStringLiteral("<img src=\"([^\"]*)\""));
        QStringList sources;
        for (auto it = img.globalMatch(html); it.hasNext();)
            sources << it.next().captured(1);
        QCOMPARE(sources.size(), 4);
        for (const QString &source : sources)
            QVERIFY2(source.startsWith(QLatin1String("image://notice/inline/")), qPrintable(source));
        // The words around them stay as they were.
        QVERIFY(html.contains(QStringLiteral("ก ")));
        QVERIFY(html.contains(QStringLiteral(" ข ")));
    }

    void eachPictureIsShownOrRefusedWithAReason_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("refusal");
        QTest::addColumn<QSize>("size"); // of a picture that is shown
        const QString host = QStringLiteral("http://127.0.0.1:%1").arg(m_pictures.port());
        const int notAllowed = int(NoticePictures::Refusal::NotAllowed);
        const int tooBig = int(NoticePictures::Refusal::TooBig);
        QTest::newRow("an endless device") << "file:///dev/zero" << notAllowed << QSize();
        QTest::newRow("a pipe nobody writes")
            << QUrl::fromLocalFile(m_dir.filePath("pipe")).toString() << notAllowed << QSize();
        QTest::newRow("a local picture")
            << "file:///usr/share/icons/hicolor/48x48/apps/x.png" << notAllowed << QSize();
        QTest::newRow("a resource") << "qrc:/assets/images/AppIcon.svg" << notAllowed << QSize();
        QTest::newRow("a data address") << "data:image/png;base64,iVBORw0KGgo=" << notAllowed << QSize();
        QTest::newRow("a relative address") << "picture.png" << notAllowed << QSize();
        QTest::newRow("a host we do not know")
            << QStringLiteral("http://127.0.0.2:%1/images/small.png").arg(m_pictures.port()) << notAllowed
            << QSize();
        QTest::newRow("20,000 x 20,000 pixels in a small file")
            << host + "/images/bomb.png" << tooBig << QSize();
        QTest::newRow("more bytes than a picture may have")
            << host + "/images/huge-file.png" << tooBig << QSize();
        QTest::newRow("not a picture")
            << host + "/images/not-a-picture.png" << int(NoticePictures::Refusal::Unreadable) << QSize();
        QTest::newRow("missing") << host + "/images/gone.png" << int(NoticePictures::Refusal::Unreadable)
                                 << QSize();
        QTest::newRow("a picture of a configured host")
            << host + "/images/small.png" << int(NoticePictures::Refusal::None) << QSize(40, 30);
        QTest::newRow("a drawing of vast size is drawn to fit")
            << host + "/images/huge.svg" << int(NoticePictures::Refusal::None)
            << QSize(NoticePictures::kInlineSide, NoticePictures::kInlineSide / 2);
    }
    void eachPictureIsShownOrRefusedWithAReason() {
        QFETCH(QString, address);
        QFETCH(int, refusal);
        QFETCH(QSize, size);
        const qsizetype before = m_pictures.requests.size();
        const long residentBefore = residentKiB();
        const QImage image = load(NoticePictures::sourceOf(address, true));
        QVERIFY(!image.isNull());
        // Nothing is read or decoded beyond the caps: a decoded 20,000 x 20,000 picture alone is
        // 1.6 GB, an endless device endless.
        const long grewKiB = residentKiB() - residentBefore;
        QVERIFY2(grewKiB < 128 * 1024, qPrintable(QStringLiteral("%1 KiB").arg(grewKiB)));
        const auto reason = NoticePictures::Refusal(refusal);
        if (reason == NoticePictures::Refusal::None) {
            QCOMPARE(image.size(), size);
        } else {
            QCOMPARE(image, NoticePictures::placeholder(reason));
        }
        // Nothing but the configured host is ever asked.
        if (reason == NoticePictures::Refusal::NotAllowed)
            QCOMPARE(m_pictures.requests.size(), before);
    }

    // The placeholders say different things, in words the user reads.
    void placeholdersSayWhy() {
        QSet<QString> texts;
        for (const auto refusal : {NoticePictures::Refusal::NotAllowed, NoticePictures::Refusal::TooBig,
                                   NoticePictures::Refusal::Unreadable})
            texts.insert(NoticePictures::refusalText(refusal));
        QCOMPARE(texts.size(), 3);
        QVERIFY(NoticePictures::placeholder(NoticePictures::Refusal::TooBig) !=
                NoticePictures::placeholder(NoticePictures::Refusal::NotAllowed));
    }

    // In a real feed card: a notice naming /dev/zero and a pipe is drawn with its placeholders (their
    // red strike is on screen, not only their room), and the interface goes on (a timer of the
    // interface thread keeps firing while they load).
    void aHostileNoticeInTheFeedText() {
        QQmlEngine engine;
        configureQmlEngine(engine);
        QQmlComponent component(&engine);
        const QString markdown = QStringLiteral("เตือน ![z](file:///dev/zero)\n\n![p](%1)\n\nท้าย")
                                     .arg(QUrl::fromLocalFile(m_dir.filePath("pipe")).toString());
        component.setData(
            QByteArrayLiteral("import QtQuick\nimport Ovu\n"
                              "Window { id: root; width: 600; height: 500; visible: true;"
                              "  color: 'white'; property var message\n"
                              "  FeedItemWidget { width: parent.width; message: root.message } }"),
            QUrl(QStringLiteral("qrc:/tst_notice_pictures.qml")));
        std::unique_ptr<QObject> root(component.createWithInitialProperties(
            {{"message", QVariantMap{{"id", "n1"}, {"contentType", "TEXT"}, {"content", markdown}}}}));
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *text = window->findChild<QQuickItem *>(QStringLiteral("feedContent"));
        QVERIFY(text);
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
        ticker.start(5);
        // Both placeholders take their room in the text, one below the other...
        QTRY_VERIFY2_WITH_TIMEOUT(text->implicitHeight() >= 2 * 64,
                                  qPrintable(QString::number(text->implicitHeight())), 10000);
        QTRY_VERIFY(ticks > 3);
        // ...and are drawn there.
        const auto struckPixels = [&] {
            const QRect area = text->mapRectToScene(QRectF(0, 0, text->width(), text->height())).toRect();
            const QImage drawn = window->grabWindow().copy(area);
            int red = 0;
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x) {
                    const QColor c = drawn.pixelColor(x, y);
                    red += c.hsvSaturation() > 120 && c.value() > 80 && (c.hsvHue() < 20 || c.hsvHue() > 340);
                }
            return red;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(struckPixels() > 2 * 20, qPrintable(QString::number(struckPixels())), 5000);
    }
};

QTEST_MAIN(TestNoticePictures)
#include "tst_notice_pictures.moc"
