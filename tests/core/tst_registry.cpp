/*
 * Checks how a Registry creates, hands out and closes controllers, and how routing drives it.
 * Probe controllers append their lifecycle calls to one shared list, and the rule and ready tests
 * compare that list with the exact order expected. The rule scenarios run against a fresh local
 * registry, while the sign-out and window tests use the global one with the real route table. That
 * is why the list is emptied before a test and the global registry cleared after it. The window
 * test loads the main QML to tie clean-up to the screen transition.
 */
#include "core/qml_engine.h"
#include "core/registry.h"
#include "core/router.h"
#include "modules/alert/controllers/alert_controller.h"
#include "modules/create_channel/controllers/create_channel_controller.h"
#include "modules/home/controllers/home_controller.h"
#include "modules/notifier/controllers/notifier_controller.h"
#include "modules/setting/controllers/setting_controller.h"
#include "modules/sign_in/controllers/sign_in_controller.h"
#include "modules/sign_in/providers/sign_in_provider.h"
#include "routes/app_routes.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace {
// Shared by the probes of whichever registry holds them. Scenarios also write notes of their own
// into it, such as "registered", to place an ordinary step between two lifecycle calls.
QStringList events; // "<name> <call>" in the order they happened

// Records its calls under its own name, so two instances of one type can be told apart in the
// trace: one named "first" leaves "first init".
class Probe : public Controller {
    Q_OBJECT
public:
    // The default name lets lazyPut<Probe>() build one without a factory; its trace then reads
    // "probe init".
    explicit Probe(QString name = QStringLiteral("probe"))
        : m_name(std::move(name)) {}
    void onInit() override { events << m_name + QStringLiteral(" init"); }
    void onReady() override { events << m_name + QStringLiteral(" ready"); }
    void onClose() override { events << m_name + QStringLiteral(" close"); }
    QString m_name;
};
// A second type that the registry keeps apart from Probe although it derives from it: the route
// clean-up scenario removes the Probe entry and still finds this one.
class Other : public Probe {
    Q_OBJECT
public:
    explicit Other(QString name = QStringLiteral("other"))
        : Probe(std::move(name)) {}
};
// Uses the probe while it closes, as the feed reports its channel through the followed channels.
class Dependent : public Probe {
    Q_OBJECT
public:
    explicit Dependent(Registry &registry)
        : Probe(QStringLiteral("dependent"))
        , m_registry(registry) {}
    // Notes its own close first, then asks whether Probe is registered at that very moment, so the
    // answer follows "dependent close" in the trace.
    void onClose() override {
        Probe::onClose();
        events << (m_registry.isRegistered<Probe>() ? QStringLiteral("probe still there")
                                                    : QStringLiteral("probe already gone"));
    }
    // Held by reference, so the registry must still be alive whenever onClose runs.
    Registry &m_registry;
};

using Scenario = std::function<void(Registry &)>;
} // namespace
// Lets a std::function travel through a test data column, which addColumn and QFETCH can do only
// for declared meta-types. The macro specialises a Qt template, so it has to stand outside the
// anonymous namespace.
Q_DECLARE_METATYPE(Scenario)

class TestRegistry : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { events.clear(); }
    // Runs after each data row too. The deferred deletes are sent at once, so objects waiting on
    // deleteLater are gone before the next test starts rather than in the middle of it.
    void cleanup() {
        Registry::global().clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Each row pairs a scenario with the complete trace it must leave, ready calls excepted. A
    // QVERIFY that fails inside a scenario returns from the lambda only; rules() then still
    // compares the trace.
    void rules_data() {
        QTest::addColumn<Scenario>("scenario");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("put twice keeps the first, never initialises the second") << Scenario([](Registry &r) {
            r.put(new Probe(QStringLiteral("first")));
            // A refused put returns false. Had the second probe been initialised, "second init"
            // would stand in the trace.
            QVERIFY(!r.put(new Probe(QStringLiteral("second"))));
            events << r.find<Probe>()->m_name;
        }) << QStringList{"first init", "first"};

        QTest::newRow("lazy creates once, on the first find") << Scenario([](Registry &r) {
            r.lazyPut<Probe>();
            // Marks the moment between registering and first use: "probe init" coming after it
            // shows that lazyPut alone creates nothing.
            events << QStringLiteral("registered");
            Probe *a = r.find<Probe>();
            QCOMPARE(r.find<Probe>(), a);
        }) << QStringList{"registered", "probe init"};

        QTest::newRow("a second lazy factory is ignored") << Scenario([](Registry &r) {
            r.lazyPut<Probe>([] { return new Probe(QStringLiteral("one")); });
            r.lazyPut<Probe>([] { return new Probe(QStringLiteral("two")); });
            events << r.find<Probe>()->m_name;
        }) << QStringList{"one init", "one"};

        QTest::newRow("re-creatable recreates after removal") << Scenario([](Registry &r) {
            int made = 0;
            // The counter names each instance by its turn, so "p2 init" shows that the kept
            // factory built a new object rather than handing out p1 again. The factory refers to a
            // local variable and must not run once the scenario has returned.
            r.lazyPut<Probe>([&made] { return new Probe(QStringLiteral("p%1").arg(++made)); }, true);
            r.find<Probe>();
            r.remove<Probe>();
            // The type still counts as registered although its instance is closed, because the
            // factory stayed.
            QVERIFY(r.isRegistered<Probe>());
            r.find<Probe>();
        }) << QStringList{"p1 init", "p1 close", "p2 init"};

        QTest::newRow("plain entry is gone after removal") << Scenario([](Registry &r) {
            r.lazyPut<Probe>();
            r.find<Probe>();
            r.remove<Probe>();
            events << (r.isRegistered<Probe>() ? QStringLiteral("still there") : QStringLiteral("gone"));
        }) << QStringList{"probe init", "probe close", "gone"};

        QTest::newRow("route clean-up closes the route's own non-permanent entries")
            << Scenario([](Registry &r) {
                   // Registered before a route scope is open, so it belongs to no route and
                   // outlives the removal of /home.
                   r.put(new Other(QStringLiteral("start-up")));
                   {
                       // Entries registered while this object lives belong to /home. The block
                       // ends it before the find below, so the probe is created outside the scope
                       // and is still closed with /home: what counts is where an entry was
                       // registered, not where it was first used.
                       Registry::RouteScope scope(r, QStringLiteral("/home"));
                       r.lazyPut<Probe>([] { return new Probe(QStringLiteral("home")); });
                       r.lazyPut<HomeController>();       // never created: simply dropped
                       r.lazyPut<AlertController>(true);  // re-creatable: the factory stays
                       r.put(new SignInProvider(), true); // permanent: stays
                   }
                   r.find<Probe>();
                   r.removeRoute(QStringLiteral("/sign-in")); // another route: nothing happens
                   r.removeRoute(QStringLiteral("/home"));
                   events << QStringLiteral("probe %1, home %2, alert %3, provider %4, start-up %5")
                                 .arg(r.isRegistered<Probe>())
                                 .arg(r.isRegistered<HomeController>())
                                 .arg(r.isRegistered<AlertController>())
                                 .arg(r.isRegistered<SignInProvider>())
                                 .arg(r.isRegistered<Other>());
               })
            << QStringList{"start-up init", "home init", "home close",
                           "probe 0, home 0, alert 1, provider 1, start-up 1"};
        QTest::newRow("route clean-up closes the latest registration first")
            << Scenario([](Registry &r) {
                   Registry::RouteScope scope(r, QStringLiteral("/home"));
                   r.lazyPut<Probe>();
                   // Registered last but created first. Closing in reverse order of creation would
                   // take the probe first and leave "probe already gone" in the trace.
                   r.lazyPut<Dependent>([&r] { return new Dependent(r); });
                   r.find<Dependent>();
                   r.find<Probe>(); // created later than it was registered: registration order counts
                   r.removeRoute(QStringLiteral("/home"));
               })
            << QStringList{"dependent init", "probe init", "dependent close", "probe still there",
                           "probe close"};
    }
    void rules() {
        QFETCH(Scenario, scenario);
        QFETCH(QStringList, expected);
        Registry registry;
        scenario(registry);
        // onReady comes later, after the frame: leave it out of the rule's trace.
        events.removeIf([](const QString &e) { return e.endsWith(QLatin1String(" ready")); });
        // Compared while the local registry still exists, so nothing that its destruction might
        // record gets into the trace. The "first" probe, for example, is never removed by its
        // scenario.
        QCOMPARE(events, expected);
    }

    void readyRunsAfterTheNextFrame() {
        QQuickWindow window;
        window.resize(100, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Gives the frames that follow the first exposure time to pass before the registry and the
        // spy exist.
        QTest::qWait(50);
        Registry registry;
        registry.setFrameWindow(&window);
        QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
        registry.put(new Probe());
        // Checked before the event loop runs again: onInit has already run inside put, onReady has
        // not.
        QCOMPARE(events, QStringList{QStringLiteral("probe init")});
        // The test asks for no repaint itself after the put; without a swap within five seconds
        // this fails.
        QVERIFY(frames.wait(5000));
        // The spy can see the swap before the ready call has been made, so the trace is polled
        // instead of read once.
        QTRY_COMPARE(events, (QStringList{QStringLiteral("probe init"), QStringLiteral("probe ready")}));
    }

    void closedBeforeReadyNeverGetsReady() {
        Registry registry;
        registry.put(new Probe());
        registry.remove<Probe>();
        // Lets the event loop run, so a ready call still pending for the removed probe would have
        // time to show up in the trace.
        QTest::qWait(20);
        QCOMPARE(events, (QStringList{QStringLiteral("probe init"), QStringLiteral("probe close")}));
    }

    // The real route table and bindings: sign-in, home, sign-out, sign-in again.
    void signOutAndInAgainGivesFreshHomeControllers() {
        Registry &registry = Registry::global();
        Router router;
        router.setRoutes(appRoutes());
        router.start(QStringLiteral("/sign-in"));
        auto *signIn = registry.find<SignInController>();
        // Starting at sign-in must not bring in the bindings of the home route.
        QVERIFY(!registry.isRegistered<NotifierController>());

        router.offNamed(QStringLiteral("/home"));
        for (const char *name :
             {"HomeController", "SettingController", "NotifierController", "NotifierProvider",
              "FeedController", "FeedProvider", "AlertController", "ChannelController", "ChannelProvider"})
            QVERIFY2(registry.isRegisteredName(QString::fromLatin1(name)), name);
        // A guarded pointer turns null when its object is destroyed. A raw one would dangle, and
        // might even equal the address of the new controller.
        QPointer<NotifierController> first = registry.find<NotifierController>();

        router.offNamed(QStringLiteral("/sign-in"));
        // With no window loaded here there is no transition to wait for: the entries are gone as
        // soon as offNamed returns. In viewFollowsTheRouter they stay for a while.
        QVERIFY(!registry.isRegistered<HomeController>());
        QVERIFY(!registry.isRegistered<NotifierController>());
        QVERIFY(registry.isRegistered<AlertController>());   // re-creatable
        QCOMPARE(registry.find<SignInController>(), signIn); // permanent, the first one

        router.offNamed(QStringLiteral("/home"));
        // Carries out deletions put off by deleteLater; without it the old controller could still
        // exist at the next check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first.isNull());
        QVERIFY(registry.find<NotifierController>() != nullptr);
        QCOMPARE(router.stack(), QStringList{QStringLiteral("/home")});
    }

    void routeTable() {
        const QList<RouteDefinition> routes = appRoutes();
        QStringList names;
        for (const auto &r : routes) {
            names << r.name;
            // A colon before the path turns a resource URL into the name QFile understands:
            // qrc:/a/b.qml becomes :/a/b.qml.
            QVERIFY2(QFile::exists(QLatin1Char(':') + r.view.path()), qPrintable(r.view.toString()));
        }
        QCOMPARE(names, (QStringList{"/home", "/sign-in", "/notifier", "/setting", "/feed", "/channel",
                                     "/alert", "/create-channel"}));
        QCOMPARE(Router().route(QStringLiteral("/nope")), nullptr);
    }

    // The window shows the current route's screen and cleans the old route up after the transition.
    void viewFollowsTheRouter() {
        Registry &registry = Registry::global();
        Router &router = Router::global();
        router.setRoutes(appRoutes());
        // Started before the main QML is loaded, so the sign-in view is the first screen to wait
        // for.
        router.start(QStringLiteral("/sign-in"));
        QQmlApplicationEngine engine;
        prepareQmlEngine(engine);
        engine.load(mainWindowUrl());
        QCOMPARE(engine.rootObjects().size(), 1);
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        window->show();
        // Views sit in the item tree (not always the object tree): walk the visual children.
        std::function<bool(QQuickItem *, const QString &)> contains = [&contains](QQuickItem *item,
                                                                                  const QString &name) {
            // isVisible also takes the parents into account, so a screen that is still in the tree
            // under a hidden parent does not count as shown.
            if (item->objectName() == name && item->isVisible())
                return true;
            const auto children = item->childItems();
            return std::any_of(children.begin(), children.end(),
                               [&](QQuickItem *c) { return contains(c, name); });
        };
        auto shown = [&](const char *name) { return contains(window->contentItem(), QLatin1String(name)); };
        QTRY_VERIFY(contains(window->contentItem(), QStringLiteral("signInView")));

        router.offNamed(QStringLiteral("/home"));
        QTRY_VERIFY(shown("homeView"));
        // Makes sure a live home controller exists, so the clean-up has an instance to close and
        // not just a lazy entry to drop.
        registry.find<HomeController>();
        router.offNamed(QStringLiteral("/sign-in"));
        // The home controllers stay while the home screen slides out, and are closed after it.
        QVERIFY(registry.isRegistered<HomeController>());
        QTRY_VERIFY(!registry.isRegistered<HomeController>());
        QTRY_VERIFY(!shown("homeView"));
    }
};

// A GUI application is needed because the tests open windows. The moc file is included at the end
// because the Q_OBJECT classes are defined in this source file.
QTEST_MAIN(TestRegistry)
#include "tst_registry.moc"
