/*
 * Checks how AppConfig parses, validates and finds its configuration, by feeding it variants of
 * the example file. Most tests take the object from example(), change one setting through with()
 * and pass the result to AppConfig::fromJson(); those about files put it on disk first and go
 * through AppConfig::load() or AppConfig::locate(). A refusal arrives as ConfigError, and the
 * table tests also check its text. Environment variables, application names and the executable's
 * folder belong to the whole process, so what one test leaves there the next one sees.
 */
#include "core/app_config.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// Reads the file anew on each call. If it can't be opened the object is empty, and the failure
// shows up later, as missing settings in the test that asked for it.
QJsonObject example() {
    QFile f(QStringLiteral(OVU_SOURCE_DIR "/config/ovu_notification_services.example.json"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

/// Sets (or with an undefined value, removes) the value at a dotted path.
QJsonObject with(QJsonObject root, const QString &path, const QJsonValue &value) {
    // The path needs exactly one dot: "backend.port" gives the section "backend" and the key
    // "port". A path without a dot has no parts[1], and a third part would be ignored.
    const QStringList parts = path.split(QLatin1Char('.'));
    // toObject() gives a copy, so an edit reaches the root only through the insert at the end. A
    // section that is missing starts as an empty object and is created by that insert.
    QJsonObject section = root.value(parts[0]).toObject();
    if (value.isUndefined())
        section.remove(parts[1]);
    else
        section.insert(parts[1], value);
    root.insert(parts[0], section);
    return root;
}

// The folder must already exist, though @p name may lead into a subfolder. The QFile closes as the
// function returns, so the bytes are on disk before the caller uses the path.
QString write(const QTemporaryDir &dir, const QString &name, const QJsonObject &o) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(QJsonDocument(o).toJson());
    return path;
}
} // namespace

// Qt Test runs each slot as a test; one whose name ends in _data fills the table for its namesake,
// which then runs once per row.
class TestConfig : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void exampleIsComplete() {
        const AppConfig c = AppConfig::fromJson(example());
        QCOMPARE(c.backendHost, QStringLiteral("127.0.0.1"));
        QCOMPARE(c.cipherKey.size(), 32);
        QCOMPARE(c.cipherIv.size(), 16);
        QCOMPARE(c.brokerUrl.path(), QStringLiteral("/stomp"));
        QCOMPARE(c.brokerVirtualHost, QString()); // the broker's default unless named
        QCOMPARE(
            AppConfig::fromJson(with(example(), QStringLiteral("broker.virtualHost"), QJsonValue("ward-a")))
                .brokerVirtualHost,
            QStringLiteral("ward-a"));
    }

    // Each with() call builds on the object the one before returned; starting the second from
    // example() again would bring the scheme back.
    void backendDefaults() {
        QJsonObject o = with(example(), QStringLiteral("backend.scheme"), QJsonValue::Undefined);
        o = with(o, QStringLiteral("backend.port"), QJsonValue::Undefined);
        const AppConfig c = AppConfig::fromJson(o);
        QCOMPARE(c.backendScheme, QStringLiteral("https"));
        QCOMPARE(c.backendPort, 443);
    }

    void badSettingIsNamed_data() {
        // The setting serves twice: as the path that with() changes and as the name the error must
        // quote. Each row spoils one setting of a good configuration, so no other can be the
        // reason for the refusal.
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QJsonValue>("value"); // undefined: missing
        QTest::newRow("missing host") << "backend.host" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("host with scheme") << "backend.host" << QJsonValue("https://api.example.org");
        // The number would be valid; its JSON type is what is wrong.
        QTest::newRow("port as text") << "backend.port" << QJsonValue("443");
        // Ports end at 65535. Cut down to 16 bits, 70000 would turn into 4464 and look valid, so
        // the range has to be checked before any narrowing.
        QTest::newRow("port out of range") << "backend.port" << QJsonValue(70000);
        QTest::newRow("scheme ftp") << "backend.scheme" << QJsonValue("ftp");
        QTest::newRow("broker over http") << "broker.url" << QJsonValue("http://127.0.0.1/stomp");
        QTest::newRow("missing passcode") << "broker.passcode" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("empty virtual host") << "broker.virtualHost" << QJsonValue("");
        QTest::newRow("virtual host as a number") << "broker.virtualHost" << QJsonValue(7);
        QTest::newRow("toast history as text") << "toasts.keepHistory" << QJsonValue("no");
        // 31 characters, one fewer than the key in exampleIsComplete().
        QTest::newRow("short cipher key") << "cipher.key" << QJsonValue("Short-Secret-Key-31-characters!");
        // Sixteen characters, the size exampleIsComplete() expects, but 48 bytes in UTF-8:
        // counting characters alone would let it through.
        QTest::newRow("non-ascii iv") << "cipher.iv" << QJsonValue("กขคงจฉชซฌญฎฏฐฑฒณ");
        QTest::newRow("empty client secret") << "moph.clientSecret" << QJsonValue("  ");
        QTest::newRow("update host not a url") << "update.host" << QJsonValue("not a url");
    }
    void badSettingIsNamed() {
        QFETCH(QString, setting);
        QFETCH(QJsonValue, value);
        // QFAIL and a failed QVERIFY2 end the test by themselves; the handler below takes only
        // ConfigError.
        try {
            (void)AppConfig::fromJson(with(example(), setting, value));
            QFAIL("a bad setting was accepted");
        } catch (const ConfigError &e) {
            const QString message = QString::fromUtf8(e.what());
            // The quotation marks are part of the match, so a message that merely mentions a host
            // or a port doesn't pass.
            QVERIFY2(message.contains(QLatin1Char('"') + setting + QLatin1Char('"')), qPrintable(message));
            QVERIFY2(!message.contains(QLatin1Char('\n')), "one line");
            // Short values such as "no" or "ftp" are exempt because they can occur in ordinary
            // wording, and numbers aren't checked. The longer ones bind the wording too: the error
            // for update.host can't use the phrase "not a url".
            if (value.isString() &&
                value.toString().trimmed().size() > 3) // never echo a value: it may be a secret
                QVERIFY2(!message.contains(value.toString()), qPrintable(message));
        }
    }

    // An update host on another machine is trusted only with a key that signs its manifest.
    void updateHostNeedsAKey_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("withKey");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("loopback, no key") << "http://127.0.0.1:8080" << false << true;
        QTest::newRow("localhost, no key") << "http://localhost:8080" << false << true;
        QTest::newRow("IPv6 loopback, no key") << "http://[::1]:8080" << false << true;
        QTest::newRow("plain http elsewhere, no key") << "http://updates.example.org" << false << false;
        // Encryption on the way doesn't replace the key: this row is refused just like the plain
        // http one.
        QTest::newRow("https elsewhere, no key") << "https://updates.example.org" << false << false;
        QTest::newRow("https elsewhere, key") << "https://updates.example.org" << true << true;
    }
    void updateHostNeedsAKey() {
        QFETCH(QString, host);
        QFETCH(bool, withKey);
        QFETCH(bool, accepted);
        QJsonObject o = with(example(), QStringLiteral("update.host"), host);
        // The 32 bytes become 44 characters of base64. Nothing is signed or verified here, so a
        // key of the right form is enough.
        if (withKey)
            o = with(o, QStringLiteral("update.publicKey"),
                     QString::fromLatin1(QByteArray(32, 'k').toBase64()));
        try {
            const AppConfig c = AppConfig::fromJson(o);
            QVERIFY2(accepted, "an update host elsewhere without a key was accepted");
            QCOMPARE(c.updateHost, QUrl(host));
        } catch (const ConfigError &e) {
            QVERIFY2(!accepted, e.what());
            // The error must name the key, not update.host: the host is well formed, and the
            // missing key is what the user has to add.
            QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("\"update.publicKey\"")), e.what());
        }
    }

    // A file that other users could change is refused, with one line naming it: whoever writes it
    // chooses the backend and the update host.
    void writableByOthers_data() {
        // Modes are octal. 0664 is 0644 plus write permission for the group, and 01777 is 0777
        // plus the sticky bit.
        QTest::addColumn<int>("fileMode");
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("owner only") << 0600 << 0700 << true;
        QTest::newRow("readable by all") << 0644 << 0755 << true;
        QTest::newRow("writable by all") << 0666 << 0755 << false;
        QTest::newRow("writable by the group") << 0664 << 0755 << false;
        // The file's own mode is fine, but whoever may write to its folder can rename it away and
        // put another in its place.
        QTest::newRow("in a folder all may write") << 0644 << 0777 << false;
        // The sticky bit lets only the owner of a file, the owner of the folder or root rename or
        // delete it, so others can't swap the file.
        QTest::newRow("in a sticky folder") << 0644 << 01777 << true;
    }
    void writableByOthers() {
        QFETCH(int, fileMode);
        QFETCH(int, folderMode);
        QFETCH(bool, accepted);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("OVU"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = write(dir, QStringLiteral("OVU/ovu_notification_services.json"), example());
        // Set explicitly, since the umask trims the mode of a new file: under 022, a file asked
        // for as 0666 is created as 0644. chmod() ignores the umask.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(fileMode)) == 0);
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)) == 0);
        try {
            (void)AppConfig::load(path);
            QVERIFY2(accepted, "a configuration that others may change was accepted");
        } catch (const ConfigError &e) {
            const QString message = QString::fromUtf8(e.what());
            QVERIFY2(!accepted, e.what());
            QVERIFY2(message.contains(path) && !message.contains(QLatin1Char('\n')), e.what());
        }
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    }

    // The same for a file, a folder or a link on the way that another user owns, a folder above
    // that others may write into, and a CA file of another user's: whoever owns them can change
    // them (root's are trusted).
    void ownedOrReachedThroughOthers_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("everything mine") << "mine" << true;
        QTest::newRow("a file of another user") << "file" << false;
        QTest::newRow("a folder of another user") << "folder" << false;
        // File and folder keep their owner, yet anyone could rename the whole OVU folder and put
        // up another under its name.
        QTest::newRow("a folder above that all may write") << "above" << false;
        // This row and the next differ only in who owns the link; the folder it leads to is the
        // same.
        QTest::newRow("through another user's link in a shared folder") << "theirLink" << false;
        QTest::newRow("through my link in a shared folder") << "myLink" << true;
        QTest::newRow("a CA file of another user") << "ca" << false;
    }
    void ownedOrReachedThroughOthers() {
        QFETCH(QString, setup);
        QFETCH(bool, accepted);
        // As the test runs as root, "mine" means owned by root here.
        if (::geteuid() != 0)
            QSKIP("giving files to another user needs root (CI runs as root)");
        // chown() takes a bare number, so no account with this id has to exist.
        constexpr uid_t kNobody = 65534;
        QTemporaryDir dir;
        const QString above = dir.filePath(QStringLiteral("above"));
        const QString folder = above + QStringLiteral("/OVU");
        QVERIFY(QDir().mkpath(folder));
        QJsonObject config = example();
        // This comes before write() because it adds a setting to the configuration that write()
        // puts on disk.
        if (setup == QLatin1String("ca")) {
            QFile ca(folder + QStringLiteral("/site-ca.pem"));
            QVERIFY(ca.open(QIODevice::WriteOnly));
            const QList<QSslCertificate> system = QSslConfiguration::systemCaCertificates();
            QVERIFY(!system.isEmpty());
            ca.write(system.constFirst().toPem()); // a good certificate: only its owner is wrong
            ca.close();
            QVERIFY(::chown(QFile::encodeName(ca.fileName()).constData(), kNobody, kNobody) == 0);
            config = with(config, QStringLiteral("tls.extraCaFile"), QStringLiteral("site-ca.pem"));
        }
        QString path = write(dir, QStringLiteral("above/OVU/ovu_notification_services.json"), config);
        // lchown() changes a link itself. chown() would follow it and give away the folder behind
        // it, so "theirLink" would no longer test the link.
        const auto chownPath = [&](const QString &p) {
            return ::lchown(QFile::encodeName(p).constData(), kNobody, kNobody) == 0;
        };
        if (setup == QLatin1String("file"))
            QVERIFY(chownPath(path));
        else if (setup == QLatin1String("folder"))
            QVERIFY(chownPath(folder));
        else if (setup == QLatin1String("above"))
            QVERIFY(::chmod(QFile::encodeName(above).constData(), 0777) == 0);
        // Matches "theirLink" and "myLink". The configuration stays where it is; only the path
        // given to load() now leads through the link.
        if (setup.endsWith(QLatin1String("Link"))) {
            const QString shared = dir.filePath(QStringLiteral("shared"));
            QVERIFY(QDir().mkpath(shared));
            QVERIFY(::chmod(QFile::encodeName(shared).constData(), 01777) == 0); // as /tmp
            const QString link = shared + QStringLiteral("/conf");
            QVERIFY(QFile::link(folder, link));
            if (setup == QLatin1String("theirLink"))
                QVERIFY(chownPath(link));
            path = link + QStringLiteral("/ovu_notification_services.json");
        }
        try {
            (void)AppConfig::load(path);
            QVERIFY2(accepted, "a configuration that another user may change was accepted");
        } catch (const ConfigError &e) {
            QVERIFY2(!accepted, e.what());
            QVERIFY2(!QString::fromUtf8(e.what()).contains(QLatin1Char('\n')), e.what());
        }
    }

    void malformedFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("broken.json"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The text stops right after a key. It must be closed before load(), as written bytes may
        // still wait in QFile's buffer.
        f.write("{ \"backend\": ");
        f.close();
        QVERIFY_THROWS_EXCEPTION(ConfigError, (void)AppConfig::load(path));
    }

    // Each source wins over those after it: command line, environment, the user's file, the
    // system-wide file, the file next to the executable.
    void precedence_data() {
        // The sources that get a file, and the one locate() must choose; an empty winner means
        // that it must throw.
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("winner");
        // Listed from strongest to weakest, so all.mid(n) drops the n strongest: all.mid(2) leaves
        // user, system and exe, and "user" wins.
        const QStringList all{"cli", "env", "user", "system", "exe"};
        QTest::newRow("all") << all << "cli";
        QTest::newRow("no command line") << all.mid(1) << "env";
        QTest::newRow("user over system") << all.mid(2) << "user";
        QTest::newRow("system over executable") << all.mid(3) << "system";
        QTest::newRow("executable only") << QStringList{"exe"} << "exe";
        QTest::newRow("system only") << QStringList{"system"} << "system";
        QTest::newRow("none") << QStringList() << QString();
    }
    void precedence() {
        QFETCH(QStringList, present);
        QFETCH(QString, winner);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray savedHome = qgetenv("XDG_CONFIG_HOME");
        const QByteArray savedDirs = qgetenv("XDG_CONFIG_DIRS");
        // Qt takes the user's and the system-wide configuration folders from these variables,
        // which keeps the machine's own files out of the test.
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("home")).toUtf8());
        qputenv("XDG_CONFIG_DIRS", (dir.filePath(QStringLiteral("etc-xdg")) + QStringLiteral(":") +
                                    dir.filePath(QStringLiteral("etc-xdg-2")))
                                       .toUtf8());
        // Both names are part of the user's path, the organization alone of the system-wide one,
        // so they must be set before any path is asked for.
        QCoreApplication::setOrganizationName(QStringLiteral("OVU"));
        QCoreApplication::setApplicationName(QStringLiteral("ovu_notification_services"));
        // This one lies beside the test executable, outside the temporary folder, so nothing but
        // the guard below removes it. Left behind, it would be found in the "none" row.
        const QString exePath =
            QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(AppConfig::kFileName));
        // Runs on every way out, including a failed check and the early return for an empty
        // winner.
        const auto restore = qScopeGuard([&] {
            QFile::remove(exePath);
            qputenv("XDG_CONFIG_HOME", savedHome);
            qputenv("XDG_CONFIG_DIRS", savedDirs);
            qunsetenv("OVU_CONFIG");
            QCoreApplication::setOrganizationName(QString());
            QCoreApplication::setApplicationName(QStringLiteral("tst_config"));
        });
        // The system-wide file goes into the second folder of XDG_CONFIG_DIRS, so it is found only
        // if the search goes past the first.
        const QHash<QString, QString> paths{
            {"cli", dir.filePath(QStringLiteral("cli.json"))},
            {"env", dir.filePath(QStringLiteral("env.json"))},
            {"user", dir.filePath(QStringLiteral(
                         "home/OVU/ovu_notification_services/ovu_notification_services.json"))},
            {"system", dir.filePath(QStringLiteral("etc-xdg-2/OVU/ovu_notification_services.json"))},
            {"exe", exePath},
        };
        QCOMPARE(AppConfig::systemPaths().value(0),
                 dir.filePath(QStringLiteral("etc-xdg/OVU/ovu_notification_services.json")));
        for (const QString &source : present) {
            // QFile creates the file but not the folders above it.
            QVERIFY(QDir().mkpath(QFileInfo(paths[source]).absolutePath()));
            QFile f(paths[source]);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QJsonDocument(example()).toJson());
        }
        QStringList arguments{QStringLiteral("ovu_notification_services")};
        if (present.contains(QLatin1String("cli")))
            arguments << QStringLiteral("--config") << paths["cli"];
        if (present.contains(QLatin1String("env")))
            qputenv("OVU_CONFIG", paths["env"].toUtf8());
        if (winner.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(ConfigError, (void)AppConfig::locate(arguments));
            return;
        }
        QCOMPARE(AppConfig::locate(arguments), paths[winner]);
        // The file found is read as it is.
        QCOMPARE(AppConfig::load(AppConfig::locate(arguments)).backendHost,
                 AppConfig::fromJson(example()).backendHost);
    }

    void locationOrder() {
        QTemporaryDir dir;
        const QString explicitPath = write(dir, QStringLiteral("explicit.json"), example());
        const QString envPath = write(dir, QStringLiteral("env.json"), example());
        const QString program = QStringLiteral("ovu_notification_services");

        // Stays set for the next checks, so the command line has to win over a valid rival in both
        // of its spellings.
        qputenv("OVU_CONFIG", envPath.toUtf8());
        QCOMPARE(AppConfig::locate({program, QStringLiteral("--config"), explicitPath}), explicitPath);
        QCOMPARE(AppConfig::locate({program, QStringLiteral("--config=") + explicitPath}), explicitPath);
        QCOMPARE(AppConfig::locate({program}), envPath);

        // OVU_CONFIG still names a good file here: a missing file named on the command line is an
        // error and doesn't fall through to the next source.
        QVERIFY_THROWS_EXCEPTION(ConfigError,
                                 (void)AppConfig::locate({program, QStringLiteral("--config"),
                                                          dir.filePath(QStringLiteral("nope.json"))}));
        qputenv("OVU_CONFIG", dir.filePath(QStringLiteral("nope.json")).toUtf8());
        QVERIFY_THROWS_EXCEPTION(ConfigError, (void)AppConfig::locate({program}));
        qunsetenv("OVU_CONFIG");
    }
};

// Needs no display, but still creates the QCoreApplication that applicationDirPath() in
// precedence() depends on.
QTEST_GUILESS_MAIN(TestConfig)
#include "tst_config.moc"
