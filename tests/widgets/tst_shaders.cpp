// Our shader effects, drawn by a real GPU renderer (OpenGL under the private X server): a round
// avatar and a card's shadow. The shaders are compiled at build time, so no shader compiler is ever
// loaded into the process.
#include "core/qml_engine.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

/// The window of @p qml, shown and drawn once; fails the test when it cannot be built.
std::unique_ptr<QQuickWindow> showWindow(QQmlEngine &engine, const QByteArray &qml) {
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("qrc:/tst_shaders.qml")));
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
    if (!window)
        qWarning().noquote() << component.errorString();
    return window;
}

bool mapsLibrary(const QByteArray &name) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(name);
}

/// How dark a pixel is against white: 0 white, 255 black.
int darkness(QRgb pixel) {
    return 255 - qGray(pixel);
}

} // namespace

class TestShaders : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // Under ./test this runs on the private X server with OpenGL; the software renderer would
        // draw no shader at all and prove nothing.
        QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"),
                 "this test needs an X server (xvfb-run) and OpenGL");
    }

    // A square picture comes out round: its middle and the middle of its edges drawn, its corners
    // left to what lies beneath.
    void avatarIsRound() {
        QTemporaryDir dir;
        QImage red(200, 200, QImage::Format_ARGB32);
        red.fill(Qt::red);
        const QString picture = dir.filePath(QStringLiteral("red.png"));
        QVERIFY(red.save(picture));
        QQmlEngine engine;
        prepareQmlEngine(engine);
        const auto window = showWindow(engine, R"QML(
import QtQuick
import Ovu
Window {
    width: 160; height: 160; visible: true; color: "white"
    property alias status: avatar.status
    AvatarWidget { id: avatar; x: 20; y: 20; size: 120 }
}
)QML");
        QVERIFY(window);
        QCOMPARE(window->rendererInterface()->graphicsApi(), QSGRendererInterface::OpenGL);
        auto *avatar = window->contentItem()->childItems().value(0);
        QVERIFY(avatar);
        avatar->setProperty("source", QUrl::fromLocalFile(picture));
        QTRY_COMPARE(window->property("status").toInt(), 1 /* Image.Ready */);
        // The picture fades in over half a second.
        QTest::qWait(700);
        const QImage shot = window->grabWindow();
        const auto isRed = [](QRgb p) { return qRed(p) > 240 && qGreen(p) < 20 && qBlue(p) < 20; };
        const auto isWhite = [](QRgb p) { return qRed(p) > 240 && qGreen(p) > 240 && qBlue(p) > 240; };
        QVERIFY(isRed(shot.pixel(80, 80)));
        QVERIFY(isRed(shot.pixel(80, 23)));   // top edge, middle
        QVERIFY(isRed(shot.pixel(23, 80)));   // left edge, middle
        QVERIFY(isWhite(shot.pixel(22, 22))); // corners outside the circle
        QVERIFY(isWhite(shot.pixel(137, 137)));
        QVERIFY(isWhite(shot.pixel(36, 36))); // still outside: the circle passes (37.6, 37.6)
        QVERIFY(isRed(shot.pixel(40, 40)));
        QVERIFY(!mapsLibrary("libQt6ShaderTools"));
    }

    // A card's shadow lies around it, darkest at its edge and gone at `blur` pixels, moved down by
    // its offset; the card itself is drawn on top, untouched.
    void cardShadowSurroundsTheCard() {
        QQmlEngine engine;
        prepareQmlEngine(engine);
        const auto window = showWindow(engine, R"QML(
import QtQuick
import Ovu
Window {
    width: 240; height: 200; visible: true; color: "white"
    CardShadow { card: face; blur: 16; verticalOffset: 6; color: Qt.rgba(0, 0, 0, 0.5) }
    Rectangle { id: face; x: 60; y: 50; width: 120; height: 80; radius: 12; color: "white" }
}
)QML");
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTest::qWait(100);
        const QImage shot = window->grabWindow();
        // The card: white.
        QCOMPARE(darkness(shot.pixel(120, 90)), 0);
        QCOMPARE(darkness(shot.pixel(68, 58)), 0);
        // Beside the card, the shadow fades with the distance from its edge.
        const int near = darkness(shot.pixel(58, 96));
        const int mid = darkness(shot.pixel(52, 96));
        const int far = darkness(shot.pixel(40, 96));
        QVERIFY2(near > mid && mid > far, qPrintable(QStringLiteral("%1 %2 %3").arg(near).arg(mid).arg(far)));
        QVERIFY(near > 30);
        QVERIFY(far <= 2);
        // Moved down: more of it below the card than above.
        QVERIFY(darkness(shot.pixel(120, 134)) > darkness(shot.pixel(120, 46)) + 10);
        QVERIFY(!mapsLibrary("libQt6ShaderTools"));
    }
};

QTEST_MAIN(TestShaders)
#include "tst_shaders.moc"
