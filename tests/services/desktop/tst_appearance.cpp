// Light and dark end to end: the desktop's choice comes from the real settings portal on a private
// session bus (switched with gsettings, as the desktop's own settings panel does), the user's choice
// from the settings screen of a signed-in client in this process.

#include "../../common/end_to_end.h"
#include "../../common/test_support.h"

#include "core/interface_zoom.h"
#include "core/preferences.h"
#include "core/registry.h"
#include "core/router.h"
#include "modules/home/controllers/home_controller.h"
#include "modules/sign_in/controllers/sign_in_controller.h"
#include "services/desktop/appearance.h"
#include "services/desktop/color_scheme.h"

#include <QQmlContext>
#include <QQmlExpression>
#include <QRegularExpression>
#include <QTest>

namespace {
constexpr qint64 kMe = 2;
} // namespace

class TestAppearance : public QObject {
    Q_OBJECT

    EndToEnd m_e2e;

    [[nodiscard]] Appearance *appearance() const {
        QQmlExpression expression(qmlContext(m_e2e.window), m_e2e.window, QStringLiteral("Appearance"));
        return qobject_cast<Appearance *>(expression.evaluate().value<QObject *>());
    }
    [[nodiscard]] QVariant theme(const QString &token) const {
        QQmlExpression expression(qmlContext(m_e2e.window), m_e2e.window, QStringLiteral("Theme.") + token);
        return expression.evaluate();
    }
    /// The colour drawn inside the appearance card of the settings, away from its text.
    [[nodiscard]] QColor cardColour() const {
        QQuickItem *card = m_e2e.item(QStringLiteral("settingAppearanceCard"));
        if (!card)
            return {};
        const QPointF inside = card->mapToScene(QPointF(card->width() - 8, card->height() - 8));
        const QImage frame = m_e2e.window->grabWindow();
        const qreal ratio = m_e2e.window->effectiveDevicePixelRatio();
        return frame.pixelColor((inside * ratio).toPoint());
    }
    [[nodiscard]] bool drawnDark() const {
        const QColor c = cardColour();
        return c.isValid() && c.lightness() < 60;
    }
    [[nodiscard]] bool drawnLight() const {
        const QColor c = cardColour();
        return c.isValid() && c.lightness() > 200;
    }
    void choose(const QString &chip) {
        QQuickItem *choice = m_e2e.item(QStringLiteral("settingAppearanceChoice"));
        QVERIFY(choice);
        QQuickItem *target = findVisibleItem(choice, QStringLiteral("chip:") + chip);
        QVERIFY(target);
        clickItem(m_e2e.window, target);
    }
    void showSettings() {
        Registry::global().find<HomeController>()->navigationBottomTapped(HomeController::SettingPage);
        QTRY_VERIFY(m_e2e.item(QStringLiteral("settingAppearanceCard")));
    }

private Q_SLOTS:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("TypeError|ReferenceError"))); }

    void initTestCase() {
        if (const QString missing = m_e2e.startDesktop(); !missing.isEmpty())
            OVU_PEER_MISSING(qPrintable(missing));
        // The desktop is dark before the client starts: the first question to the portal finds it.
        QVERIFY(m_e2e.desktop->setColorScheme(QStringLiteral("prefer-dark")));
        QVERIFY(m_e2e.startClient(kMe));
        showSettings();
    }
    void cleanupTestCase() { m_e2e.stop(); }

    // The desktop's choice is read at the start and followed while the client runs, in the tokens
    // and on screen.
    void theDesktopsChoiceIsReadAndFollowed() {
        QTRY_VERIFY_WITH_TIMEOUT(SystemColorScheme::instance()->known(), 15000);
        QVERIFY(SystemColorScheme::instance()->prefersDark());
        QVERIFY(appearance());
        QCOMPARE(appearance()->mode(), QStringLiteral("system"));
        QTRY_VERIFY(theme(QStringLiteral("dark")).toBool());
        QTRY_VERIFY2(drawnDark(), qPrintable(cardColour().name()));

        QVERIFY(m_e2e.desktop->setColorScheme(QStringLiteral("prefer-light")));
        QTRY_VERIFY_WITH_TIMEOUT(!theme(QStringLiteral("dark")).toBool(), 10000);
        QTRY_VERIFY2(drawnLight(), qPrintable(cardColour().name()));

        QVERIFY(m_e2e.desktop->setColorScheme(QStringLiteral("prefer-dark")));
        QTRY_VERIFY_WITH_TIMEOUT(theme(QStringLiteral("dark")).toBool(), 10000);
        // "No preference" is the light theme.
        QVERIFY(m_e2e.desktop->setColorScheme(QStringLiteral("default")));
        QTRY_VERIFY_WITH_TIMEOUT(!theme(QStringLiteral("dark")).toBool(), 10000);
        QCOMPARE(SystemColorScheme::instance()->scheme(), SystemColorScheme::Scheme::NoPreference);
    }

    // The user's choice in the settings holds over the desktop's, is kept in the user's preferences
    // and holds after a restart; "ตามระบบ" gives the choice back to the desktop.
    void theUsersChoiceHoldsOverTheDesktops() {
        QVERIFY(m_e2e.desktop->setColorScheme(QStringLiteral("default")));
        QTRY_VERIFY_WITH_TIMEOUT(!SystemColorScheme::instance()->prefersDark(), 10000);

        choose(QStringLiteral("มืด"));
        QTRY_VERIFY(theme(QStringLiteral("dark")).toBool());
        QTRY_VERIFY2(drawnDark(), qPrintable(cardColour().name()));
        QCOMPARE(Preferences::global()->getString(QLatin1String(Appearance::kPreferenceKey)),
                 std::optional<QString>(QStringLiteral("dark")));
        // The Controls draw with the dark palette too.
        QQuickItem *field = m_e2e.item(QStringLiteral("settingQuietHoursStart"));
        QVERIFY(field);
        QTRY_VERIFY(field->property("palette").value<QObject *>());
        QCOMPARE(field->property("palette").value<QObject *>()->property("base").value<QColor>(),
                 theme(QStringLiteral("surfaceMuted")).value<QColor>());

        // The desktop turning dark and light again does not move a forced choice.
        QVERIFY(m_e2e.desktop->setColorScheme(QStringLiteral("prefer-light")));
        QTRY_VERIFY_WITH_TIMEOUT(SystemColorScheme::instance()->scheme() == SystemColorScheme::Scheme::Light,
                                 10000);
        QVERIFY(theme(QStringLiteral("dark")).toBool());

        QVERIFY(m_e2e.restartClient(kMe));
        showSettings();
        QCOMPARE(appearance()->mode(), QStringLiteral("dark"));
        QTRY_VERIFY2(drawnDark(), qPrintable(cardColour().name()));

        QVERIFY(m_e2e.desktop->setColorScheme(QStringLiteral("prefer-dark")));
        QTRY_VERIFY_WITH_TIMEOUT(SystemColorScheme::instance()->prefersDark(), 10000);
        choose(QStringLiteral("สว่าง"));
        QTRY_VERIFY(!theme(QStringLiteral("dark")).toBool());
        QTRY_VERIFY2(drawnLight(), qPrintable(cardColour().name()));

        choose(QStringLiteral("ตามระบบ"));
        QTRY_VERIFY(theme(QStringLiteral("dark")).toBool());
        QCOMPARE(Preferences::global()->getString(QLatin1String(Appearance::kPreferenceKey)),
                 std::optional<QString>(QStringLiteral("system")));
    }

    // A stored value this version does not know is read as the desktop's choice; an unknown choice
    // is refused with a line and changes nothing.
    void unknownChoicesFallBackToTheDesktop() {
        QVERIFY(Preferences::global()->setString(QLatin1String(Appearance::kPreferenceKey),
                                                 QStringLiteral("sepia")));
        appearance()->reload();
        QCOMPARE(appearance()->mode(), QStringLiteral("system"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Unknown appearance refused")));
        appearance()->setMode(QStringLiteral("blue"));
        QCOMPARE(appearance()->mode(), QStringLiteral("system"));
    }

    // The next person at a shared computer starts from the desktop's look at 100 %: a sign-out
    // forgets the user's appearance and zoom on the screen as well as on disk. (Signs out: last.)
    void theNextPersonStartsFromTheDesktopsLook() {
        QVERIFY(m_e2e.desktop->setColorScheme(QStringLiteral("prefer-light")));
        QTRY_VERIFY_WITH_TIMEOUT(!SystemColorScheme::instance()->prefersDark(), 10000);
        showSettings();
        choose(QStringLiteral("มืด"));
        QTRY_VERIFY(theme(QStringLiteral("dark")).toBool());
        QQmlExpression expression(qmlContext(m_e2e.window), m_e2e.window, QStringLiteral("UiZoom"));
        auto *zoom = qobject_cast<UiZoom *>(expression.evaluate().value<QObject *>());
        QVERIFY(zoom);
        zoom->setRoom(4000, 4000, 720, 560);
        zoom->zoomIn();
        QCOMPARE(zoom->percent(), 110);

        Registry::global().find<SignInController>()->signOut();
        QTRY_COMPARE(Router::global().currentRoute(), QStringLiteral("/sign-in"));
        QTRY_COMPARE(appearance()->mode(), QStringLiteral("system"));
        QVERIFY(!theme(QStringLiteral("dark")).toBool());
        QCOMPARE(zoom->percent(), 100);
    }
};

QTEST_MAIN(TestAppearance)
#include "tst_appearance.moc"
