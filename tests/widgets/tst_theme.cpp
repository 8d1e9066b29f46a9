// The small UI kit: device sizes, list dividing, dates, text widths and the busy-aware button.
#include "core/asset_images.h"
#include "core/qml_engine.h"
#include "core/screen_utils.h"
#include "services/desktop/appearance.h"

#include "../common/log_capture.h"
#include "../common/quick_helpers.h"

#include <QDir>
#include <QMetaProperty>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <cmath>
#include <memory>
#include <sys/stat.h>

namespace {
/// WCAG 2 relative luminance and contrast ratio; a translucent colour is laid over @p under first.
double luminance(const QColor &c) {
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
QColor over(const QColor &top, const QColor &under) {
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + under.redF() * (1 - a)),
                            float(top.greenF() * a + under.greenF() * (1 - a)),
                            float(top.blueF() * a + under.blueF() * (1 - a)));
}
double contrast(const QColor &a, const QColor &b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
} // namespace

class TestTheme : public QObject {
    Q_OBJECT

    /// The theme's tokens as one engine sees them.
    static std::unique_ptr<QObject> themeTokens(QQmlEngine &engine) {
        QQmlComponent component(&engine);
        component.setData(
            "import QtQuick\nimport Ovu\nQtObject { readonly property QtObject theme: Theme }\n", QUrl());
        std::unique_ptr<QObject> holder(component.create());
        return holder;
    }

private Q_SLOTS:
    // Every text colour of the dark set reads at WCAG AA (4.5:1) on the surfaces it is drawn on;
    // icons, outlines and the large figures of badges at 3:1.
    void darkTokensAreReadable_data() {
        QTest::addColumn<QString>("foreground");
        QTest::addColumn<QString>("background");
        QTest::addColumn<double>("least");
        const QStringList surfaces{"primaryBackground", "surface",     "surfaceMuted", "surfaceSubtle",
                                   "unreadBackground",  "settingCard", "selected",     "hover"};
        for (const QString &text :
             {QStringLiteral("primaryText"), QStringLiteral("secondaryText"), QStringLiteral("accent"),
              QStringLiteral("error"), QStringLiteral("inkMuted"), QStringLiteral("inkStrong"),
              QStringLiteral("inkBody")})
            for (const QString &surface : surfaces)
                QTest::addRow("%s on %s", qPrintable(text), qPrintable(surface)) << text << surface << 4.5;
        const QList<std::tuple<const char *, const char *, double>> more{
            {"primaryText", "selectedStrong", 4.5},
            {"secondaryText", "selectedStrong", 4.5},
            {"primaryText", "tint", 4.5},
            {"accent", "tint", 4.5},
            {"accent", "tintStrong", 4.5},
            {"accent", "tintTag", 4.5},
            {"secondary", "surface", 4.5},
            {"secondary", "surfaceMuted", 4.5},
            {"secondary", "primaryBackground", 4.5},
            {"inkFaint", "surface", 4.5},
            {"providerGreen", "primaryBackground", 4.5},
            {"providerGreen", "providerHover", 4.5},
            {"secondaryText", "tertiaryTint", 4.5},
            {"tertiary", "tertiaryTint", 3.0},
            {"info", "primary", 4.5},
            {"info", "secondaryFill", 4.5},
            {"info", "errorFill", 4.5},
            {"info", "disabled", 4.5},
            {"info", "badgeNormal", 4.5},
            {"info", "badgeMuted", 4.5},
            {"info", "badgeUrgent", 4.5},
            {"info", "actionStart", 4.5},
            {"info", "actionEnd", 4.5},
            {"secondaryText", "channelBackground", 4.5},
            {"primaryText", "channelBackground", 4.5},
            {"icon", "surface", 3.0},
            {"success", "surface", 3.0},
            {"focusRing", "primaryBackground", 3.0},
            {"focusRing", "primary", 3.0},
            {"secondaryBackground", "surface", 1.4},
            {"link", "surfaceMuted", 4.5},
            {"titleBarIcon", "primaryBackground", 3.0}};
        for (const auto &[text, surface, least] : more)
            QTest::addRow("%s on %s", text, surface)
                << QString::fromLatin1(text) << QString::fromLatin1(surface) << least;
    }
    void darkTokensAreReadable() {
        QFETCH(QString, foreground);
        QFETCH(QString, background);
        QFETCH(double, least);
        Appearance::fixForThisRun(true);
        QQmlEngine engine;
        prepareQmlEngine(engine);
        const std::unique_ptr<QObject> holder = themeTokens(engine);
        QVERIFY(holder);
        auto *theme = holder->property("theme").value<QObject *>();
        QVERIFY(theme);
        QVERIFY(theme->property("dark").toBool());
        const QColor under = theme->property(qPrintable(background)).value<QColor>();
        const QColor top = theme->property(qPrintable(foreground)).value<QColor>();
        QVERIFY(under.isValid() && top.isValid());
        const double ratio = contrast(over(top, under), under);
        Appearance::fixForThisRun(std::nullopt);
        QVERIFY2(
            ratio >= least,
            qPrintable(QStringLiteral("%1 on %2: %3:1").arg(foreground, background).arg(ratio, 0, 'f', 2)));
    }

    // The light set is the brand's own, and the switch reaches every engine's tokens at once.
    void theSwitchReachesEveryEngine() {
        QQmlEngine first;
        prepareQmlEngine(first);
        QQmlEngine second;
        prepareQmlEngine(second);
        const std::unique_ptr<QObject> a = themeTokens(first);
        const std::unique_ptr<QObject> b = themeTokens(second);
        QVERIFY(a && b);
        QObject *lightTheme = a->property("theme").value<QObject *>();
        QCOMPARE(lightTheme->property("primaryBackground").value<QColor>(),
                 QColor(QStringLiteral("#FFFFFF")));
        QCOMPARE(lightTheme->property("primary").value<QColor>(), QColor(QStringLiteral("#205295")));
        Appearance::fixForThisRun(true);
        for (QObject *holder : {a.get(), b.get()}) {
            QObject *theme = holder->property("theme").value<QObject *>();
            QVERIFY(theme->property("dark").toBool());
            QVERIFY(theme->property("primaryBackground").value<QColor>().lightness() < 40);
            // The type styles carry the text colour of the set.
            QCOMPARE(theme->property("bodyMedium").toMap().value(QStringLiteral("color")).value<QColor>(),
                     theme->property("primaryText").value<QColor>());
        }
        Appearance::fixForThisRun(std::nullopt);
        QVERIFY(!a->property("theme").value<QObject *>()->property("dark").toBool());
    }

    // A notice's links take the theme's link colour; its words stay as they were.
    void noticeLinksTakeTheThemesColour() {
        const QString markdown = QStringLiteral("ดูที่ [คู่มือ](https://example.org/a) และ **ด่วน**");
        const QString plain = UiUtils::noticeHtml(markdown, 1000);
        const QString dark = UiUtils::noticeHtml(markdown, 1000, QColor(QStringLiteral("#8DB4EA")));
        QVERIFY(dark.contains(QLatin1String("#8db4ea")));
        QVERIFY(!plain.contains(QLatin1String("#8db4ea")));
        QTextDocument a;
        a.setHtml(plain);
        QTextDocument b;
        b.setHtml(dark);
        QCOMPARE(b.toPlainText(), a.toPlainText());
        QVERIFY(b.toPlainText().contains(QStringLiteral("คู่มือ")));
    }

    // Qt Test calls this first and then runs deviceSizes once per row; the column names here must
    // match the QFETCH variable names there.
    void deviceSizes_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<QString>("size");
        QTest::newRow("0") << 0.0 << "mobile";
        QTest::newRow("478") << 478.0 << "mobile";
        // Widths are fractional, so the limit is probed between whole pixels: 478.5 is still
        // mobile and 479 is the first tablet width. The other step lies between 990 and 991.
        QTest::newRow("478.5") << 478.5 << "mobile";
        QTest::newRow("479") << 479.0 << "tablet";
        QTest::newRow("990") << 990.0 << "tablet";
        QTest::newRow("991") << 991.0 << "desktop";
        QTest::newRow("1040") << 1040.0 << "desktop";
    }
    void deviceSizes() {
        QFETCH(double, width);
        QFETCH(QString, size);
        QCOMPARE(UiUtils::deviceSize(width), size);
    }

    // A separator goes between neighbours and not at the ends, so n items become 2n - 1: three
    // give five entries. The empty list is the case where that formula does not hold, and it must
    // stay empty.
    void divideLists_data() {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("divided");
        QTest::newRow("empty") << QStringList() << QStringList();
        QTest::newRow("one") << QStringList{"a"} << QStringList{"a"};
        QTest::newRow("two") << QStringList{"a", "b"} << QStringList{"a", "|", "b"};
        QTest::newRow("three") << QStringList{"a", "b", "c"} << QStringList{"a", "|", "b", "|", "c"};
    }
    void divideLists() {
        QFETCH(QStringList, items);
        QFETCH(QStringList, divided);
        QCOMPARE(divide<QString>(items, QStringLiteral("|")), divided);
    }

    // Covers the "nothing there" inputs beside the ordinary ones: a missing date formats to a null
    // string, and a date with a time of 23:59 keeps its own day and drops the time.
    void datesAndWidths() {
        QCOMPARE(dateTimeFormat(std::nullopt), QString());
        QCOMPARE(dateTimeFormat(QDateTime(QDate(2025, 1, 5), QTime(23, 59))), QStringLiteral("2025-01-05"));
        QFont font(QStringLiteral("Sarabun"));
        font.setPixelSize(16);
        // A null string has no width at all, while an empty one has the width 0, so a caller has
        // to check the optional before using it.
        QVERIFY(!getTextWidth(QString(), font).has_value());
        QCOMPARE(getTextWidth(QStringLiteral(""), font).value(), 0.0);
        // Compares two widths instead of naming a pixel count, because exact text widths depend on
        // the font and the platform's text shaping.
        QVERIFY(*getTextWidth(QStringLiteral("ลงชื่อเข้าใช้งาน"), font) >
                *getTextWidth(QStringLiteral("ลง"), font));
    }

    // A failing action brings the label back; presses while it runs are ignored.
    void actionButtonIsBusyOnceAndRecovers() {
        // The scene's action returns a Promise and keeps its reject function in `settle`, so the
        // test decides when the action ends. Until fail() is called the button stays in its
        // running state, which makes the presses in between repeatable without timing.
        QQmlEngine engine;
        prepareQmlEngine(engine);
        QQmlComponent component(&engine);
        component.setData(
            R"QML(
import QtQuick
import Ovu
Window {
    width: 300; height: 120; visible: true
    property int calls: 0
    property var settle: null
    ActionButtonWidget {
        objectName: "button"
        anchors.centerIn: parent
        label: "ส่ง"
        pressAction: function() {
            calls += 1
            return new Promise((resolve, reject) => { settle = reject })
        }
    }
    function fail() { settle(new Error("refused")) }
}
)QML",
            QUrl::fromLocalFile(QDir::temp().filePath(QStringLiteral("action_button_test.qml"))));
        // Loading may finish on a later turn of the event loop, so this waits before asking for
        // readiness; create() needs a ready component.
        QTRY_VERIFY(!component.isLoading());
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QQuickItem *button = findVisibleItem(window, QStringLiteral("button"));
        QVERIFY(button);
        // Mouse events take window coordinates, so the item's middle is mapped to the scene. The
        // button is centred in a 300 by 120 window, which puts the point at about (150, 60); it is
        // reused for each click below.
        const QPoint centre =
            button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
        QTest::mouseClick(window, Qt::LeftButton, {}, centre);
        // While busy, the label gives way to the busy indicator: one is visible and the other is
        // not.
        QTRY_VERIFY(button->property("busy").toBool());
        QVERIFY(findVisibleItem(window, QStringLiteral("actionButtonBusy")));
        QVERIFY(!findVisibleItem(window, QStringLiteral("actionButtonLabel")));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre);
        QTest::mouseClick(window, Qt::LeftButton, {}, centre);
        // Three clicks have been sent by now, but only the first reached the action. The count is
        // compared at once because mouseClick delivers its events before it returns.
        QCOMPARE(root->property("calls").toInt(), 1);
        // Rejects the pending Promise. Its handlers run later, not inside this call, so the next
        // line has to wait for `busy` to clear.
        QMetaObject::invokeMethod(root.get(), "fail");
        QTRY_VERIFY(!button->property("busy").toBool());
        QQuickItem *label = findVisibleItem(window, QStringLiteral("actionButtonLabel"));
        QVERIFY(label);
        QCOMPARE(label->property("text").toString(), QStringLiteral("ส่ง"));
        // A new press must start the action again, which shows that the failure did not leave the
        // button locked. This second Promise is left pending when the scene is destroyed.
        QTest::mouseClick(window, Qt::LeftButton, {}, centre);
        QCOMPARE(root->property("calls").toInt(), 2);
    }

    // Chips choose one label; the icon button ignores presses while its action runs.
    void chipsAndIconButton() {
        // The chips report each selection through changeCallback, which the scene joins into one
        // string per call; the icon button's Promise is held open by `settle` until finish()
        // resolves it.
        QQmlEngine engine;
        prepareQmlEngine(engine);
        QQmlComponent component(&engine);
        component.setData(R"QML(
import QtQuick
import Ovu
Window {
    width: 400; height: 200; visible: true
    property var changes: []
    property int presses: 0
    property var settle: null
    ChoiceChipsWidget {
        objectName: "chips"
        width: 380
        options: ["ทั้งหมด", "ยังไม่อ่าน", "คำเชิญ"]
        selected: ["ทั้งหมด"]
        changeCallback: function(selection) { changes = changes.concat([selection.join(",")]) }
    }
    IconButtonWidget {
        objectName: "iconButton"
        y: 100
        pressAction: function() { presses += 1; return new Promise((resolve) => { settle = resolve }) }
    }
    function finish() { settle(true) }
}
)QML",
                          QUrl::fromLocalFile(QDir::temp().filePath(QStringLiteral("chips_test.qml"))));
        QTRY_VERIFY(!component.isLoading());
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        std::unique_ptr<QObject> root(component.create());
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Looks the item up by name on every call and clicks its middle, so the position is the
        // current one even after the layout has changed.
        const auto click = [window](const QString &name) {
            QQuickItem *item = findVisibleItem(window, name);
            QVERIFY(item);
            QTest::mouseClick(window, Qt::LeftButton, {},
                              item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        };
        // The chip is pressed twice on purpose. The second press does not clear the selection, yet
        // it is still reported, so `changes` holds the same label two times while `selected` holds
        // it once.
        click(QStringLiteral("chip:ยังไม่อ่าน"));
        click(QStringLiteral("chip:ยังไม่อ่าน"));
        QObject *chips = findVisibleItem(window, QStringLiteral("chips"));
        QCOMPARE(chips->property("selected").toStringList(), QStringList{QStringLiteral("ยังไม่อ่าน")});
        QCOMPARE(root->property("changes").toStringList(),
                 (QStringList{QStringLiteral("ยังไม่อ่าน"), QStringLiteral("ยังไม่อ่าน")}));

        // The second press arrives while the first Promise is unresolved, so `presses` stays at 1;
        // after finish() and the end of `running`, the next press makes it 2.
        click(QStringLiteral("iconButton"));
        click(QStringLiteral("iconButton"));
        QCOMPARE(root->property("presses").toInt(), 1);
        QMetaObject::invokeMethod(root.get(), "finish");
        QTRY_VERIFY(!findVisibleItem(window, QStringLiteral("iconButton"))->property("running").toBool());
        click(QStringLiteral("iconButton"));
        QCOMPARE(root->property("presses").toInt(), 2);
    }

    // Links in notices open in the browser only when they are web addresses.
    void webLinks_data() {
        // A link counts as a web link when its scheme is http or https, in either letter case, and
        // it names a host.
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("web");
        QTest::newRow("https") << QStringLiteral("https://example.org/hand-hygiene") << true;
        QTest::newRow("http, upper case") << QStringLiteral("HTTP://example.org/a?b=c") << true;
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << false;
        QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << false;
        QTest::newRow("mailto") << QStringLiteral("mailto:ward@example.org") << false;
        // The scheme alone is not enough: three slashes leave the host part empty, so this one is
        // refused.
        QTest::newRow("no host") << QStringLiteral("http:///path") << false;
        QTest::newRow("relative") << QStringLiteral("/etc/passwd") << false;
        QTest::newRow("custom scheme") << QStringLiteral("ms-settings:privacy") << false;
    }
    void webLinks() {
        QFETCH(QString, link);
        QFETCH(bool, web);
        QCOMPARE(UiUtils::isWebLink(link), web);
        // openLink is tried with refused links only; an accepted one would start a browser on the
        // machine running the tests.
        if (!web)
            QVERIFY(!UiUtils::openLink(link)); // refused before anything is started
    }

    // The screens' Controls style is the process's: chosen once, before the first screen, so a later
    // engine (another window of the same process) neither changes it nor draws a warning.
    void controlsStyleIsChosenOnce() {
        // Must come before the loop, since it only affects warnings logged after it. It turns a
        // matching message into a failure for the rest of this test function.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("QQuickStyle|setStyle")));
        // The first pass loads Qt Quick Controls, after which Qt no longer accepts a style change
        // and warns about an attempt. The second pass therefore fails if preparing another engine
        // sets the style again.
        for (int i = 0; i < 2; ++i) {
            QQmlEngine engine;
            prepareQmlEngine(engine);
            QQmlComponent component(&engine);
            component.setData("import QtQuick.Controls\nButton { text: \"OK\" }\n", QUrl());
            const std::unique_ptr<QObject> button(component.create());
            QVERIFY2(button, qPrintable(component.errorString()));
        }
        QCOMPARE(QQuickStyle::name(), QStringLiteral("Fusion"));
    }

    // The bundled Thai font is a font of the whole process through fontconfig: the sign-in browser,
    // which reads no Qt fonts, finds it even on a machine without a Thai system font.
    void bundledFontsReachFontconfig() {
        QTemporaryDir dir;
        const QByteArray before = qgetenv("FONTCONFIG_FILE");
        const QString config = useBundledFontsEverywhere(dir.path());
        QVERIFY(!config.isEmpty());
        QCOMPARE(qgetenv("FONTCONFIG_FILE"), QFile::encodeName(config));
        QProcess list;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FONTCONFIG_FILE"), config);
        env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("cache")));
        list.setProcessEnvironment(env);
        list.start(QStringLiteral("fc-list"), {QStringLiteral(":lang=th"), QStringLiteral("family")});
        QVERIFY(list.waitForFinished(30000));
        QVERIFY2(list.readAllStandardOutput().contains("Sarabun"),
                 "Sarabun is not a Thai font of fontconfig");
        // A second call keeps the same configuration instead of including itself.
        QCOMPARE(useBundledFontsEverywhere(dir.path()), config);
        // The next start (the environment as a new process finds it) leaves the same file in place
        // instead of writing it again.
        const auto fileId = [&config] {
            struct stat status {};
            return ::stat(QFile::encodeName(config).constData(), &status) == 0 ? status.st_ino : ino_t(0);
        };
        const ino_t written = fileId();
        QVERIFY(written != 0);
        if (before.isNull())
            qunsetenv("FONTCONFIG_FILE");
        else
            qputenv("FONTCONFIG_FILE", before);
        QCOMPARE(useBundledFontsEverywhere(dir.path()), config);
        QCOMPARE(fileId(), written);
        if (before.isNull())
            qunsetenv("FONTCONFIG_FILE");
        else
            qputenv("FONTCONFIG_FILE", before);
    }

    // The names the start looks the bundled faces up by are the ones their files carry.
    void bundledFacesAreNamedAsTheirFiles() {
        QCOMPARE(bundledFaces().size(), 4);
        for (const BundledFace &face : bundledFaces()) {
            QFile file(QStringLiteral(":/assets/fonts/") + QLatin1String(face.file));
            QVERIFY2(file.open(QIODevice::ReadOnly), face.file);
            const QRawFont raw(file.readAll(), 14);
            QVERIFY2(raw.isValid(), face.file);
            QCOMPARE(raw.familyName(), QLatin1String(face.family));
            QCOMPARE(raw.styleName(), QLatin1String(face.style));
        }
    }

    // A positioner told to lay out (a list row back from the pool) has its new height at once, not
    // after the next frame; while inactive it waits for the frame as before.
    void relayoutLaysOutAtOnce() {
        // The root is a plain Item without a window, so no frame ever comes to lay out the Column.
        // A height that changes here can only come from Relayout.
        QQmlEngine engine;
        prepareQmlEngine(engine);
        QQmlComponent component(&engine);
        component.setData(R"QML(
import QtQuick
import Ovu
Item {
    property alias active: relayout.active
    property alias rows: repeater.model
    Column {
        id: column
        objectName: "column"
        Repeater { id: repeater; model: 1; Rectangle { width: 10; height: 10 } }
    }
    Relayout { id: relayout; target: column }
}
)QML",
                          QUrl::fromLocalFile(QDir::temp().filePath(QStringLiteral("relayout_test.qml"))));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        std::unique_ptr<QObject> root(component.create());
        QVERIFY(root);
        auto *column = root->findChild<QQuickItem *>(QStringLiteral("column"));
        QVERIFY(column);
        QCOMPARE(column->implicitHeight(), 10.0);
        // Switched off before the rows change, so that the growth from one row to three goes
        // unnoticed and the later switch back on is a real change.
        root->setProperty("active", false);
        root->setProperty("rows", 3);
        QCOMPARE(column->implicitHeight(), 10.0); // no window: no frame lays it out
        // The handlers run inside setProperty, so the height is right on the next line: three rows
        // of 10 make 30.
        root->setProperty("active", true);
        QCOMPARE(column->implicitHeight(), 30.0);
    }

    // A kept part in a file of its own is not read before the screen has been up a moment (its file
    // does not even exist when the screen is built here), is compiled in the background then, and is
    // built at once when wanted, and kept; a part wanted from the start is built once.
    void keptLoaderCompilesItsPartLate() {
        // Follows two loaders side by side: `late`, whose file appears only after the screen is
        // built, and `early`, which is wanted from the start. The directory has to outlive the
        // engine, as both files are read from it.
        QTemporaryDir dir;
        const QString latePath = dir.filePath(QStringLiteral("Late.qml"));
        // Writes a part that counts its own creations. Its parent is the loader and the loader's
        // parent is the Item holding `builds`, so each loader has a counter of its own.
        const auto write = [](const QString &path) {
            QFile file(path);
            return file.open(QIODevice::WriteOnly) &&
                   file.write("import QtQuick\nItem { Component.onCompleted: parent.parent.builds += 1 }\n") >
                       0;
        };
        // Early.qml must exist before create(), because its loader builds it at once. It is found
        // through the component's base address, kept_test.qml in the same directory.
        QVERIFY(write(dir.filePath(QStringLiteral("Early.qml"))));
        QQmlEngine engine;
        prepareQmlEngine(engine);
        QQmlComponent component(&engine);
        component.setData(QStringLiteral(R"QML(
import QtQuick
import Ovu
Item {
    property alias late: late
    property alias early: early
    Item {
        property int builds: 0
        KeptLoader { id: late; source: "%1" }
    }
    Item {
        property int builds: 0
        KeptLoader { id: early; source: Qt.resolvedUrl("Early.qml"); wanted: true }
    }
}
)QML")
                              .arg(QUrl::fromLocalFile(latePath).toString())
                              .toUtf8(),
                          QUrl::fromLocalFile(dir.filePath(QStringLiteral("kept_test.qml"))));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        std::unique_ptr<QObject> root(component.create());
        QVERIFY(root);
        auto *late = root->property("late").value<QQuickItem *>();
        auto *early = root->property("early").value<QQuickItem *>();
        QVERIFY(late && early);

        QTest::qWait(100); // the turns of the event loop that bring the screen's first frame
        // Had the loader read its source before this moment, it would have met a missing file and
        // the component below would carry an error.
        QVERIFY(write(latePath));
        QTRY_VERIFY(late->property("prefetched").value<QQmlComponent *>());
        auto *prefetched = late->property("prefetched").value<QQmlComponent *>();
        // The component object exists before its compilation is over, so readiness needs a wait of
        // its own.
        QTRY_VERIFY2(prefetched->isReady(), qPrintable(prefetched->errorString()));
        // Compiled is not built: without `wanted` there is no item yet.
        QVERIFY(!late->property("item").value<QObject *>());

        late->setProperty("wanted", true);
        auto *item = late->property("item").value<QObject *>();
        QVERIFY(item); // built at once, not on a later turn of the event loop
        late->setProperty("wanted", false);
        // The same pointer, and a count of 1, show that the part was neither destroyed nor built
        // anew when it stopped being wanted.
        QCOMPARE(late->property("item").value<QObject *>(), item); // kept
        QCOMPARE(late->parentItem()->property("builds").toInt(), 1);

        QVERIFY(early->property("item").value<QObject *>());
        QCOMPARE(early->parentItem()->property("builds").toInt(), 1);
        QVERIFY(!early->property("prefetched").value<QQmlComponent *>()); // nothing to compile ahead
    }

    // A kept part in a file of its own with required properties is built with the values it follows
    // (a part missing one would not be built at all) and then follows them.
    void keptLoaderPartFollowsItsValues() {
        QTemporaryDir dir;
        QFile part(dir.filePath(QStringLiteral("Part.qml")));
        QVERIFY(part.open(QIODevice::WriteOnly));
        part.write(R"QML(
import QtQuick
Item {
    required property string word
    required property bool open
    property string seenAtStart
    Component.onCompleted: seenAtStart = word + (open ? "+" : "-")
}
)QML");
        part.close();
        QQmlEngine engine;
        prepareQmlEngine(engine);
        QQmlComponent component(&engine);
        component.setData(R"QML(
import QtQuick
import Ovu
Item {
    id: root
    property string word: "first"
    property bool open: false
    property alias loader: loader
    KeptLoader {
        id: loader
        wanted: root.open
        source: Qt.resolvedUrl("Part.qml")
        follows: ({ word: () => root.word, open: () => root.open })
    }
}
)QML",
                          QUrl::fromLocalFile(dir.filePath(QStringLiteral("follow_test.qml"))));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        std::unique_ptr<QObject> root(component.create());
        QVERIFY(root);
        auto *loader = root->property("loader").value<QQuickItem *>();
        QVERIFY(!loader->property("item").value<QObject *>());

        root->setProperty("word", QStringLiteral("ward 4"));
        root->setProperty("open", true);
        auto *item = loader->property("item").value<QObject *>();
        QVERIFY2(item, qPrintable(loader->property("status").toString()));
        QCOMPARE(item->property("seenAtStart").toString(), QStringLiteral("ward 4+"));
        root->setProperty("word", QStringLiteral("ward 5"));
        root->setProperty("open", false);
        QCOMPARE(item->property("word").toString(), QStringLiteral("ward 5"));
        QCOMPARE(item->property("open").toBool(), false);
        QCOMPARE(loader->property("item").value<QObject *>(), item); // kept while not wanted
    }

    // The client's pictures are read at the size asked for, as the screens' reader of local files
    // reads them: an SVG drawn at it, a larger picture shrunk into it keeping its shape, a smaller
    // one left alone; anything but a picture of ours is refused with a line in the log.
    void assetPictures_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<QSize>("read");
        QTest::newRow("svg icon, both sides")
            << "icons/material/search.svg" << QSize(20, 20) << QSize(20, 20);
        QTest::newRow("svg icon, larger") << "icons/material/search.svg" << QSize(96, 96) << QSize(96, 96);
        QTest::newRow("png, shrunk") << "images/chat_bubble.png" << QSize(120, 120) << QSize(120, 120);
        QTest::newRow("png, one side") << "images/BannerBG.png" << QSize(0, 120) << QSize(400, 120);
        QTest::newRow("png, not enlarged") << "images/maps_ugc.png" << QSize(96, 96) << QSize(48, 48);
        QTest::newRow("png, own size") << "images/FolderBookmark.png" << QSize() << QSize(96, 96);
        QTest::newRow("outside the folders") << "fonts/Sarabun-Regular.ttf" << QSize() << QSize(0, 0);
        QTest::newRow("climbing out") << "images/../../qt/qml/Ovu/widgets/Main.qml" << QSize() << QSize(0, 0);
        QTest::newRow("missing") << "images/none.png" << QSize() << QSize(0, 0);
    }
    void assetPictures() {
        QFETCH(QString, id);
        QFETCH(QSize, requested);
        QFETCH(QSize, read);
        LogCapture log;
        AssetImageProvider provider;
        QSize original;
        const QImage image = provider.requestImage(id, &original, requested);
        QCOMPARE(image.size(), read);
        if (read.isEmpty())
            QCOMPARE(log.count(QStringLiteral("picture")), 1); // one line, naming the picture
        else
            QVERIFY(original.isValid());
    }

    // A screen names its pictures by that provider: a picture read in the background is shown at its
    // own size, an icon read at once at the size asked for.
    void assetPicturesReachTheScreens() {
        QQmlEngine engine;
        prepareQmlEngine(engine);
        QQmlComponent component(&engine);
        // A normal string: the code generator reads "//" in a raw string as a comment.
        component.setData(
            "import QtQuick\nimport Ovu\nItem {\n"
            "    property alias banner: banner\n    property alias icon: icon\n"
            "    Image { id: banner; source: \"image://assets/images/BannerBG.png\"; asynchronous: true }\n"
            "    AppIcon { id: icon; symbol: \"search\"; size: 24 }\n}\n",
            QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *banner = root->property("banner").value<QQuickItem *>();
        auto *icon = root->property("icon").value<QQuickItem *>();
        QTRY_COMPARE(banner->property("status").toInt(), 1); // Image.Ready
        QCOMPARE(banner->implicitWidth(), 800.0);
        QCOMPARE(icon->property("status").toInt(), 1); // a synchronous icon is there at once
        QCOMPARE(icon->implicitWidth(), 24.0);
    }

    // The faces set up before the first screen is built are those of the theme's type styles: a
    // style added to the theme without its face would be set up one label at a time again.
    void theStartPreparesEveryTypeStyle() {
        QQmlEngine engine;
        prepareQmlEngine(engine);
        const std::unique_ptr<QObject> holder = themeTokens(engine);
        QObject *theme = holder->property("theme").value<QObject *>();
        QVERIFY(theme);
        QSet<std::pair<int, int>> prepared;
        for (const TextStyleFace &face : textStyleFaces())
            prepared.insert({face.pixelSize, int(face.weight)});
        int styles = 0;
        const QMetaObject *meta = theme->metaObject();
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QVariantMap style = meta->property(i).read(theme).toMap();
            if (!style.contains(QStringLiteral("pixelSize")))
                continue;
            ++styles;
            const std::pair<int, int> face{style.value(QStringLiteral("pixelSize")).toInt(),
                                           style.value(QStringLiteral("weight")).toInt()};
            QVERIFY2(prepared.contains(face), meta->property(i).name());
        }
        QVERIFY(styles >= 9);
        prepareTextAndIcons(); // and it runs without a screen
    }

    // An avatar that loads shows the picture; one that cannot be loaded shows the red error icon.
    void avatarLoadsOrShowsItsError() {
        // Both avatars start without a source and get one after the window is exposed, one from
        // the built-in resources and one from an address expected to refuse the connection, so
        // neither needs an outside network.
        QQmlEngine engine;
        prepareQmlEngine(engine);
        QQmlComponent component(&engine);
        component.setData(R"QML(
import QtQuick
import Ovu
Window {
    width: 200; height: 100; visible: true
    AvatarWidget { objectName: "good"; size: 40 }
    AvatarWidget { objectName: "bad"; x: 100; size: 40 }
}
)QML",
                          QUrl::fromLocalFile(QDir::temp().filePath(QStringLiteral("avatar_test.qml"))));
        QTRY_VERIFY(!component.isLoading());
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        std::unique_ptr<QObject> root(component.create());
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QQuickItem *good = findVisibleItem(window, QStringLiteral("good"));
        QQuickItem *bad = findVisibleItem(window, QStringLiteral("bad"));
        good->setProperty("source", QUrl(QStringLiteral("qrc:/assets/images/AppIcon.svg")));
        bad->setProperty("source", QUrl(QStringLiteral("http://127.0.0.1:1/9.x/initials/svg?seed=X")));
        // Loading is asynchronous, so both states are waited for before the error icon is looked
        // for.
        QTRY_COMPARE(good->property("status").toInt(), 1); // Image.Ready
        QTRY_COMPARE(bad->property("status").toInt(), 3);  // Image.Error
        // The search starts at each avatar instead of the window, since both could hold an item of
        // this name.
        QVERIFY(!findVisibleItem(good, QStringLiteral("avatarError")));
        QVERIFY(findVisibleItem(bad, QStringLiteral("avatarError")));
    }
};

// Provides main() with an application object. The .moc include after it is required because a
// Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
