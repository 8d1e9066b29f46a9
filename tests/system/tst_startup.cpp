/*
 * Checks what a start makes of a stored session at two levels. The in-process tests write
 * encrypted records to a preferences file, pass them through restoreSession, and compare the first
 * route, the broker client, the stored user id and the endpoint's token. The process tests run the
 * real executable with a configuration file and judge it by its output, log file, lock files and
 * exit code. Both levels use the example configuration's cipher, so a session encrypted here can
 * be read by the child process.
 */
#include "core/app_config.h"
#include "core/cipher.h"
#include "core/preferences.h"
#include "core/registry.h"
#include "modules/sign_in/controllers/sign_in_controller.h"
#include "services/http/endpoint.h"
#include "services/stomp/stomp_foreground.h"
#include "startup.h"

#include "../common/log_capture.h"
#include "../common/test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString kExampleConfig =
    QStringLiteral(OVU_SOURCE_DIR "/config/ovu_notification_services.example.json");
// The "jwt" inside this record is not the session token: that one is stored under its own key, and
// the row without it expects an empty endpoint token although this record holds "t".
const QString kUserJson = QStringLiteral(
    R"({"googleUserId":41,"uid":"u-41","displayNameTh":"ทดสอบ","channelTopics":["ward-3"],"jwt":"t","extra":{"kept":true}})");
const QString kToken = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.session-token");

// Loaded at the first call and then kept, so reading the file waits until a test needs it instead
// of happening during static initialisation.
const AppConfig &config() {
    static const AppConfig loaded = exampleConfig();
    return loaded;
}

// Texts are written as they would be stored; "<absent>" leaves the key out.
const QString kAbsent = QStringLiteral("<absent>");
} // namespace

class TestStartup : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private Q_SLOTS:
    // Qt Test runs this before the data functions, which matters because restore_data already
    // encrypts its rows.
    void initTestCase() { SessionCipher::setGlobal(SessionCipher(config().cipherKey, config().cipherIv)); }

    void restore_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("jwt");
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("brokerStarted");
        QTest::addColumn<bool>("userIdWritten");
        QTest::addColumn<QString>("endpointJwt");

        const QString validUser = encryptMyData(kUserJson);
        QTest::newRow("no session") << kAbsent << kAbsent << "/sign-in" << false << false << "";
        // An empty text is still written to the file, unlike kAbsent. The valid token beside it
        // does not make up for the missing user.
        QTest::newRow("user present but empty")
            << "" << encryptMyData(kToken) << "/sign-in" << false << false << "";
        QTest::newRow("valid session")
            << validUser << encryptMyData(kToken) << "/home" << true << true << kToken;
        // A missing token is accepted where a stored but unreadable one is not: the user still
        // reaches "/home", with an empty token at the endpoint.
        QTest::newRow("valid user, no token") << validUser << kAbsent << "/home" << true << true << "";
        // A session that cannot be restored starts no broker client (whose topics would be that
        // user's) and stores nothing for that user.
        QTest::newRow("token stored as empty text") << validUser << ""
                                                    << "/sign-in" << false << false << "";
        QTest::newRow("token stored in the clear")
            << validUser << kToken << "/sign-in" << false << false << "";
        QTest::newRow("no googleUserId") << encryptMyData(QStringLiteral(R"({"uid":"u"})")) << kAbsent
                                         << "/sign-in" << false << false << "";
        QTest::newRow("JSON list") << encryptMyData(QStringLiteral("[1,2]")) << kAbsent << "/sign-in" << false
                                   << false << "";
        QTest::newRow("not JSON") << encryptMyData(QStringLiteral("hello")) << kAbsent << "/sign-in" << false
                                  << false << "";
        // The id is the text "41" here, not the number 41, and is refused rather than converted.
        QTest::newRow("field of the wrong type") << encryptMyData(QStringLiteral(R"({"googleUserId":"41"})"))
                                                 << kAbsent << "/sign-in" << false << false << "";
        QTest::newRow("not Base64") << "%%%not base64%%%" << kAbsent << "/sign-in" << false << false << "";
        // This is well-formed Base64 of 32 bytes, so it gets past the decoding that stops the row
        // above and has to be refused at a later step.
        QTest::newRow("bad padding") << QString::fromLatin1(QByteArray(32, 'A').toBase64()) << kAbsent
                                     << "/sign-in" << false << false << "";
    }
    void restore() {
        QFETCH(QString, user);
        QFETCH(QString, jwt);
        QFETCH(QString, route);
        QFETCH(bool, brokerStarted);
        QFETCH(bool, userIdWritten);
        QFETCH(QString, endpointJwt);

        // The row's name becomes the file name, so no row sees what another stored. New rows need
        // distinct names that are valid in a file name, without a slash.
        const QString path = m_dir.filePath(QStringLiteral("%1.json").arg(QTest::currentDataTag()));
        Preferences preferences(path);
        preferences.setStringList(QStringLiteral("topics"), {QStringLiteral("ward-3")});
        if (user != kAbsent)
            preferences.setString(QStringLiteral("user"), user);
        if (jwt != kAbsent)
            preferences.setString(QStringLiteral("jwt"), jwt);

        // The broker client is shared by the whole process. Without this, a row that started it,
        // such as "valid session", would leave it active for the next row, which may expect false.
        stompWebSocketDeactivateForeground();
        SignInController signIn;
        Endpoint endpoint;
        // Has to exist before restoreSession runs, since the log checks below cover what that call
        // writes.
        LogCapture log;
        restoreSession(StoredSession::read(preferences), signIn, endpoint, preferences);

        QCOMPARE(chooseFirstRoute(signIn), route);
        QCOMPARE(stompWebSocketIsActive(), brokerStarted);
        // The comparison includes the order: the stored topic first, then two that come from no
        // stored value here.
        if (brokerStarted)
            QCOMPARE(stompWebSocketTopics(),
                     (QStringList{"ward-3", "topic/subscribe-count", "topic/alert-notification"}));
        // Opens the file anew, so the id must have reached the disk and not just the object passed
        // to restoreSession.
        QCOMPARE(Preferences(path).getInt(QStringLiteral("userId")).has_value(), userIdWritten);
        QCOMPARE(endpoint.jwt(), endpointJwt);
        // The encrypted session and the token never reach the log.
        if (!user.isEmpty() && user != kAbsent)
            QVERIFY(!log.text().contains(user));
        QVERIFY(!log.text().contains(kToken));
    }

    void restoredUserKeepsItsFields() {
        Preferences preferences(m_dir.filePath(QStringLiteral("fields.json")));
        preferences.setString(QStringLiteral("user"), encryptMyData(kUserJson));
        SignInController signIn;
        Endpoint endpoint;
        restoreSession(StoredSession::read(preferences), signIn, endpoint, preferences);
        // QVERIFY leaves the test when it fails, so the lines below never dereference a missing
        // user.
        QVERIFY(signIn.user());
        QCOMPARE(signIn.user()->googleUserId, 41);
        QCOMPARE(signIn.user()->displayNameTh, QStringLiteral("ทดสอบ"));
        QCOMPARE(preferences.getInt(QStringLiteral("userId")), 41);
    }

    // The real program, started as a user would, in a home folder of its own.
    void program_data() {
        QTest::addColumn<bool>("storedSession");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("desktopStyle");
        QTest::newRow("no stored session") << false << "/sign-in" << QString();
        QTest::newRow("stored session") << true << "/home" << QString();
        // A desktop that names its own Controls style for every program, one not installed here.
        QTest::newRow("desktop's own style") << true << "/home"
                                             << "org.kde.desktop";
    }
    void program() {
        QFETCH(bool, storedSession);
        QFETCH(QString, route);
        QFETCH(QString, desktopStyle);
        // Declared before the process so that it is destroyed after it: if a check fails early,
        // QProcess first kills the child, and then the folder is removed.
        QTemporaryDir home;
        const QString dataHome = home.filePath(QStringLiteral("data"));
        if (storedSession) {
            Preferences preferences(dataHome +
                                    QStringLiteral("/OVU/ovu_notification_services/shared_preferences.json"));
            preferences.setString(QStringLiteral("user"), encryptMyData(kUserJson));
            preferences.setString(QStringLiteral("jwt"), encryptMyData(kToken));
        }
        QProcess p;
        // The environment set on a QProcess replaces the inherited one as a whole, so it starts
        // from a copy and changes just what ties the program to the user's own folders.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        // HOME and the runtime folder are both the temporary folder itself, which is where the
        // *.lock checks below look.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        env.insert(QStringLiteral("XDG_STATE_HOME"), home.filePath(QStringLiteral("state")));
        env.remove(QStringLiteral("OVU_CONFIG"));
        if (!desktopStyle.isEmpty())
            env.insert(QStringLiteral("QT_QUICK_CONTROLS_STYLE"), desktopStyle);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(OVU_HOST_EXECUTABLE),
                {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--config"),
                 kExampleConfig});
        QVERIFY(p.waitForStarted());
        QByteArray output;
        const QByteArray expected = "MAIN: First route: " + route.toUtf8();
        // The route's screen is on screen, built from screens compiled while the start went on,
        // without a warning of the screens.
        const QByteArray shown = "MAIN: First frame: " + route.toUtf8();
        // The condition is evaluated repeatedly, and readAll returns just what is new, so the
        // output has to be accumulated. A program that dies ends the wait at once, which is why
        // the next check looks at the text again.
        QTRY_VERIFY_WITH_TIMEOUT((output += p.readAll()).contains(shown) || p.state() == QProcess::NotRunning,
                                 20000);
        QVERIFY2(output.contains(expected) && output.contains(shown), output.constData());
        // QML warnings begin with the address of the file they concern, so this prefix in the
        // output betrays one from the screens.
        QVERIFY2(!output.contains("qrc:/qt/qml/Ovu/"), output.constData());
#ifndef Q_OS_WIN
        // The bundled fonts reach the screens through fontconfig, as they reach the sign-in browser:
        // the client keeps no second copy of them.
        QVERIFY2(output.contains("Bundled fonts: 4 known to the font configuration, 0 loaded by the client"),
                 output.constData());
#endif
        QCOMPARE(p.state(), QProcess::Running); // resident: it keeps running
        // The same lines reach the log file a user can send to IT.
        const QString logPath =
            home.filePath(QStringLiteral("state/OVU/ovu_notification_services/logs/client.log"));
        // Opens the file at each call to see lines added since. A file that does not exist yet
        // gives an empty text, and the wait below simply tries again.
        const auto logText = [&logPath] {
            QFile f(logPath);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        QTRY_VERIFY_WITH_TIMEOUT(logText().contains(expected), 5000);
        // Proves that a lock exists while the program runs; otherwise the empty list expected
        // after the end would show nothing.
        QVERIFY(!QDir(home.path()).entryList({QStringLiteral("*.lock")}, QDir::Files).isEmpty());
        // The end of the session (SIGTERM) ends it as "Exit App" does: it says so and gives back the
        // one-instance lock, so the next start finds no stale lock. (It closes the alert store too,
        // which commits the writes it holds back: the store's own tests show that.)
        p.terminate();
        QVERIFY(p.waitForFinished(5000));
        // A process killed by an unhandled SIGTERM would be reported as CrashExit, so NormalExit
        // with code 0 shows that the signal was handled.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        // Fetches what was written after the wait loop stopped reading, including the line about
        // the signal.
        output += p.readAll();
        QVERIFY2(output.contains("The system asked the client to end (signal 15)"), output.constData());
        QCOMPARE(QDir(home.path()).entryList({QStringLiteral("*.lock")}, QDir::Files), QStringList());
        if (storedSession) {
            QVERIFY2(!output.contains(kToken.toUtf8()), "the token reached the log");
            QVERIFY2(!logText().contains(kToken.toUtf8()), "the token reached the log file");
            QVERIFY2(output.contains("User data: stored record present"), output.constData());
        }
    }

    // Changes one value of the example configuration, cipher.iv, and keeps the rest, so the
    // refusal can be traced to that key. The program must end by itself with code 2 before it
    // chooses a route.
    void programStopsOnABadConfiguration() {
        QTemporaryDir dir;
        QFile in(kExampleConfig);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QJsonObject root = QJsonDocument::fromJson(in.readAll()).object();
        QJsonObject cipher = root.value(QStringLiteral("cipher")).toObject();
        cipher.insert(QStringLiteral("iv"), QStringLiteral("too-short"));
        root.insert(QStringLiteral("cipher"), cipher);
        const QString path = dir.filePath(QStringLiteral("bad.json"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(QJsonDocument(root).toJson());
        // Flushes the buffered text to disk; the child could otherwise read an incomplete file.
        out.close();

        QProcess p;
        p.start(QStringLiteral(OVU_HOST_EXECUTABLE),
                {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--config"), path});
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 2);
        // The channels are not merged in this test, so the message has to arrive on standard
        // error.
        const QByteArray err = p.readAllStandardError();
        QVERIFY2(err.contains("\"cipher.iv\""), err.constData());
        // The message may name the key but must not repeat its value, which is cipher material.
        QVERIFY(!err.contains("too-short"));
        QVERIFY(!err.contains("First route"));
    }
};

// No GUI application is created in the test process itself; the windows belong to the child, which
// runs on the offscreen platform.
QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
