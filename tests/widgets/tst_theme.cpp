// The small UI kit: device sizes, list dividing, dates, text widths and the busy-aware button.
#include "core/qml_engine.h"
#include "core/screen_utils.h"

#include "../common/quick_helpers.h"

#include <QDir>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Checks the shared UI helpers and QML widgets by their visible results, from plain function calls
// up to widgets clicked in a shown window. Each QML test builds its own engine, passes it through
// prepareQmlEngine before any component is loaded, creates an inline scene, then reads properties
// or sends mouse clicks to items found by object name. The tests share no members, but they do
// share the process: the Controls style and the environment outlive a single test. Engine,
// component and root are declared in that order, so the objects are destroyed before the engine
// they live in.
class TestTheme : public QObject {
    Q_OBJECT

private Q_SLOTS:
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
        // useBundledFontsEverywhere changes the environment of this process, so the earlier value
        // is saved first and put back at the end. The directory is temporary, and so is the
        // configuration written for it.
        QTemporaryDir dir;
        const QByteArray before = qgetenv("FONTCONFIG_FILE");
        const QString config = useBundledFontsEverywhere(dir.path());
        QVERIFY(!config.isEmpty());
        QCOMPARE(qgetenv("FONTCONFIG_FILE"), QFile::encodeName(config));
        // Asks fontconfig's own fc-list tool in a separate process, so the answer comes from the
        // configuration file and not from fonts registered with Qt in this one.
        QProcess list;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FONTCONFIG_FILE"), config);
        // Keeps fontconfig's cache inside the temporary directory, so the run neither depends on
        // the user's cache nor writes to it.
        env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("cache")));
        list.setProcessEnvironment(env);
        list.start(QStringLiteral("fc-list"), {QStringLiteral(":lang=th"), QStringLiteral("family")});
        QVERIFY(list.waitForFinished(30000));
        QVERIFY2(list.readAllStandardOutput().contains("Sarabun"),
                 "Sarabun is not a Thai font of fontconfig");
        // A second call keeps the same configuration instead of including itself.
        QCOMPARE(useBundledFontsEverywhere(dir.path()), config);
        // A null value means the variable was not set, which is different from set but empty, so
        // it is removed again instead of being set to an empty string.
        if (before.isNull())
            qunsetenv("FONTCONFIG_FILE");
        else
            qputenv("FONTCONFIG_FILE", before);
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
