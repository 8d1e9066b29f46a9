// A sign-out killed at any point: the next start of the real program finds either the whole session
// of the user (killed before the sign-out began) or nothing of it — no alerts, no browser cookies,
// no pictures, no stored session.
#include "../../common/signed_in_fixture.h"
#include "../../common/test_backend.h"

#include "modules/sign_in/controllers/sign_in_controller.h"
#include "modules/sign_in/controllers/sign_out.h"
#include "services/alert_store/alert_box.h"
#include "services/overlay/overlay_service.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString kConfig = QStringLiteral(OVU_SOURCE_DIR "/config/ovu_notification_services.example.json");

QProcessEnvironment homeIn(const QTemporaryDir &home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_STATE_HOME"), home.filePath(QStringLiteral("state")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("OVU_CONFIG"));
    return env;
}

/// Runs the helper; answers its exit status and whether it was killed.
std::pair<int, bool> helper(const QTemporaryDir &home, const QStringList &args) {
    QProcess p;
    p.setProcessEnvironment(homeIn(home));
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral(OVU_SIGN_OUT_HELPER), args);
    p.waitForFinished(30000);
    return {p.exitCode(), p.exitStatus() == QProcess::CrashExit};
}

/// The files of the user that a sign-out removes, found anywhere in @p home.
QStringList userFiles(const QTemporaryDir &home) {
    QStringList found;
    QDirIterator it(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QFileInfo(path).fileName();
        if (name == QLatin1String("Cookies") || name == QLatin1String("avatar.d") ||
            name == QLatin1String("123.png") || name == QLatin1String("sign_out_pending"))
            found << QDir(home.path()).relativeFilePath(path);
    }
    return found;
}
} // namespace

class TestSignOutInterrupted : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void killedAtEachStep_data() {
        QTest::addColumn<int>("stepsDone"); // -1: killed before the sign-out's mark
        QTest::addColumn<bool>("sessionKept");
        QTest::newRow("before the sign-out began") << -1 << true;
        QTest::newRow("after the mark") << 0 << false;
        QTest::newRow("after the browser data") << 1 << false;
        QTest::newRow("after the alert store") << 2 << false;
        QTest::newRow("after the toast pictures") << 3 << false;
        QTest::newRow("after the picture cache") << 4 << false;
        QTest::newRow("after the preferences, before the mark went") << 5 << false;
    }
    void killedAtEachStep() {
        QFETCH(int, stepsDone);
        QFETCH(bool, sessionKept);
        QTemporaryDir home;
        QCOMPARE(helper(home, {QStringLiteral("prepare"), kConfig}), std::make_pair(0, false));
        QCOMPARE(userFiles(home).size(), 3);
        const auto [code, killed] = helper(home, {QStringLiteral("stop"), QString::number(stepsDone)});
        QVERIFY2(killed,
                 qPrintable(QStringLiteral("the helper ended with %1 instead of being killed").arg(code)));

        // The next start of the program.
        QProcess p;
        p.setProcessEnvironment(homeIn(home));
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(OVU_HOST_EXECUTABLE), {QStringLiteral("--config"), kConfig});
        QVERIFY(p.waitForStarted());
        QByteArray output;
        const QByteArray route = sessionKept ? "MAIN: First route: /home" : "MAIN: First route: /sign-in";
        QTRY_VERIFY_WITH_TIMEOUT((output += p.readAll()).contains("MAIN: First route:") ||
                                     p.state() == QProcess::NotRunning,
                                 20000);
        p.terminate();
        p.waitForFinished(5000);
        output += p.readAll();
        QVERIFY2(output.contains(route), output.constData());

        std::unique_ptr<AlertBox> box = AlertBox::open(home.filePath(QStringLiteral("Documents")));
        QVERIFY(box);
        QFile preferences(
            home.filePath(QStringLiteral("data/OVU/ovu_notification_services/shared_preferences.json")));
        QVERIFY(preferences.open(QIODevice::ReadOnly));
        const QByteArray stored = preferences.readAll();
        if (sessionKept) {
            QCOMPARE(box->count(), 1);
            QVERIFY(stored.contains("\"jwt\""));
            QCOMPARE(userFiles(home).size(), 3);
        } else {
            QCOMPARE(box->count(), 0);
            QVERIFY2(!stored.contains("\"jwt\"") && !stored.contains("\"user\""), stored.constData());
            QCOMPARE(userFiles(home), QStringList());
        }
    }

    // A sign-out that cannot clear the preferences never goes on as if it had worked: a Thai
    // snackbar says so, the mark stays for the next start, and a tap tries again.
    void aFailedClearIsToldAndRetried() {
        QTemporaryDir home;
        qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
        // The preferences' folder is a file: nothing can be written there (even by root).
        const QString dir = home.filePath(QStringLiteral("client"));
        QVERIFY(QDir().mkpath(home.path()));
        QFile blocker(dir);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        GoogleUser me;
        me.googleUserId = 41;
        startSignedIn(closedPort(), home.filePath(QStringLiteral("store")), me);
        Preferences::setGlobal(std::make_unique<Preferences>(dir + QStringLiteral("/prefs.json")));
        Registry::global().find<SignInController>()->signOut();
        QVERIFY(signOut::isPending());
        QVariantMap snackbar;
        for (const QVariantMap &e : OverlayService::global().entries())
            if (e.value(QStringLiteral("kind")) == QLatin1String("snackbar"))
                snackbar = e;
        const QVariantMap shown = snackbar.value(QStringLiteral("properties")).toMap();
        QCOMPARE(shown.value(QStringLiteral("title")).toString(), QStringLiteral("ออกจากระบบไม่สมบูรณ์"));
        QVERIFY(shown.value(QStringLiteral("tappable")).toBool());

        QVERIFY(QFile::remove(dir) && QDir().mkpath(dir)); // the disk is fine again
        OverlayService::global().tapSnackbar(snackbar.value(QStringLiteral("id")).toInt());
        QVERIFY(!signOut::isPending());
        for (const QVariantMap &e : OverlayService::global().entries())
            QVERIFY(e.value(QStringLiteral("kind")) != QLatin1String("snackbar"));
        Registry::global().clear();
        qunsetenv("XDG_DATA_HOME");
    }
};

QTEST_MAIN(TestSignOutInterrupted)
#include "tst_sign_out_interrupted.moc"
