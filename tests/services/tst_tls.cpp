// A site's own certificate authority (a hospital's, for an intercepting proxy or an internal
// server): named in the configuration, trusted besides the system's, and a certificate it cannot
// vouch for is refused with the host and the reason, in one log line and in what the user sees.
#include "core/app_config.h"
#include "services/http/http_client.h"

#include "../common/log_capture.h"
#include "../common/test_support.h"

#include <QFile>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QJsonDocument>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// Creates a throwaway certificate authority and a server certificate with the openssl tool, then
// uses them on two levels. The first test loads configurations that name the authority's file in
// different ways and expects either one certificate or a one-line refusal. The second runs an
// HTTPS server on loopback and sends the same request before and after the authority is trusted.
// Both depend on the files initTestCase leaves in the temporary folder, and the trusted
// authorities are state of the whole process, so the second test puts them back at its end.
class TestTls : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    bool openssl(const QStringList &arguments) {
        QProcess p;
        p.setWorkingDirectory(m_dir.path());
        // The tool reports its errors on stderr; merged into one channel, they appear in the
        // warning below.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("openssl"), arguments);
        // waitForFinished also returns false when the program could not be started, so a machine
        // without openssl ends here too.
        if (!p.waitForFinished(30000) || p.exitCode() != 0) {
            qWarning().noquote() << "openssl" << arguments.join(QLatin1Char(' ')) << p.readAll();
            return false;
        }
        return true;
    }
    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    // Writes config.json into the temporary folder, next to ca.pem, so a bare file name in the
    // setting can be found beside it. Returns an empty string if a file cannot be opened.
    QString configWith(const QString &caFile) {
        QFile example(QStringLiteral(OVU_SOURCE_DIR "/config/ovu_notification_services.example.json"));
        if (!example.open(QIODevice::ReadOnly))
            return {};
        QJsonObject root = QJsonDocument::fromJson(example.readAll()).object();
        // Replaces a whole "tls" object the example may have, leaving the setting under test as
        // its only entry.
        root.insert(QStringLiteral("tls"), QJsonObject{{QStringLiteral("extraCaFile"), caFile}});
        QFile out(path("config.json"));
        if (!out.open(QIODevice::WriteOnly))
            return {};
        out.write(QJsonDocument(root).toJson());
        // Closing writes out the buffered text before the path is handed on for loading.
        out.close();
        ::chmod(QFile::encodeName(out.fileName()).constData(), 0600);
        return out.fileName();
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0700);
        // A test authority and a certificate it signs for this machine's loopback address.
        QVERIFY(openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out",
                         "ca.pem", "-days", "2", "-subj", "/CN=Test Hospital CA", "-addext",
                         "basicConstraints=critical,CA:TRUE", "-addext",
                         "keyUsage=critical,keyCertSign,cRLSign"}));
        // The address must be in subjectAltName because the client connects by IP. With the host
        // matching, the unknown issuer is what remains to be refused.
        QFile ext(path("server.ext"));
        QVERIFY(ext.open(QIODevice::WriteOnly));
        ext.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
        // openssl reads this file in a process of its own, so the text has to be on disk before
        // the signing command runs.
        ext.close();
        QVERIFY(openssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out",
                         "server.csr", "-subj", "/CN=127.0.0.1"}));
        // Needs the results of both earlier commands: the authority's key and certificate, and the
        // server's request.
        QVERIFY(openssl({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                         "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "server.ext"}));
        QFile junk(path("junk.pem"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a certificate\n");
    }

    // The setting names a PEM file, absolute or beside the configuration file; one that cannot be
    // read, holds no certificate or that others could change stops the start with one line.
    void theSettingIsReadOrRefused_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("refusal"); // empty: accepted
        QTest::newRow("absolute path") << path("ca.pem") << 0644 << QString();
        QTest::newRow("beside the configuration") << QStringLiteral("ca.pem") << 0644 << QString();
        QTest::newRow("missing") << QStringLiteral("nowhere.pem") << 0644 << QStringLiteral("cannot be read");
        QTest::newRow("no certificate")
            << QStringLiteral("junk.pem") << 0644 << QStringLiteral("no PEM certificate");
        // The same file as in the accepted rows; only the write permission for group and others
        // differs, so the refusal can come from nothing else.
        QTest::newRow("writable by others") << QStringLiteral("ca.pem") << 0666 << QStringLiteral("refused");
    }
    void theSettingIsReadOrRefused() {
        QFETCH(QString, file);
        QFETCH(int, mode);
        QFETCH(QString, refusal);
        ::chmod(QFile::encodeName(path("ca.pem")).constData(), mode_t(mode));
        const QString config = configWith(file);
        try {
            const AppConfig c = AppConfig::load(config);
            // Reached only if loading did not throw, so a row that expects a refusal fails here.
            QVERIFY2(refusal.isEmpty(), "accepted");
            QCOMPARE(c.extraCaCertificates.size(), 1);
            QCOMPARE(c.extraCaCertificates.constFirst().subjectInfo(QSslCertificate::CommonName),
                     QStringList{QStringLiteral("Test Hospital CA")});
        } catch (const ConfigError &e) {
            const QString message = QString::fromUtf8(e.what());
            QVERIFY2(!refusal.isEmpty(), e.what());
            // The message must name the setting and the reason and stay on one line, since it is
            // what stops the start.
            QVERIFY2(message.contains(QLatin1String("tls.extraCaFile")) && message.contains(refusal) &&
                         !message.contains(QLatin1Char('\n')),
                     e.what());
        }
        ::chmod(QFile::encodeName(path("ca.pem")).constData(), 0644);
    }

    // A backend whose certificate the site's authority signed: refused without the setting, with the
    // host and the reason; accepted with it, the system's authorities still trusted.
    void aBackendOfTheSitesOwnAuthority() {
        QFile certFile(path("server.pem"));
        QFile keyFile(path("server.key"));
        QVERIFY(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
        QHttpServer server;
        server.route(QStringLiteral("/ping"),
                     [] { return QHttpServerResponse(QByteArray("{\"ok\":true}")); });
        // Set up before listening, so that the port speaks TLS from its first connection.
        server.sslSetup(QSslCertificate(&certFile, QSsl::Pem), QSslKey(&keyFile, QSsl::Rsa, QSsl::Pem));
        const quint16 port = server.listen(QHostAddress::LocalHost, 0);
        QVERIFY(port != 0);
        HttpClientSettings settings;
        settings.baseUrl = QStringLiteral("https://127.0.0.1:%1").arg(port);
        // One client sends both requests, so a change of the trusted authorities has to reach a
        // client that already exists.
        const HttpClient client(settings);

        trustCertificateAuthorities({}); // the system's alone
        {
            // The capture ends with this block and sees only the refused request.
            LogCapture log;
            const std::optional<ApiResponse> refused =
                awaitTask(this, client.send(ApiRequest::get(QStringLiteral("/ping"))), 15000);
            QVERIFY(refused);
            // The handshake failed before any HTTP was exchanged, so there is a response without a
            // status code.
            QVERIFY(!refused->statusCode);
            QVERIFY2(refused->statusText.startsWith(
                         QStringLiteral("ใบรับรองความปลอดภัยของ 127.0.0.1 ไม่ผ่านการตรวจสอบ: ")),
                     qPrintable(refused->statusText));
            QVERIFY2(refused->statusText.contains(QLatin1String("issuer")), qPrintable(refused->statusText));
            // One certificate can fail on several points at once; the host must still be logged
            // only once.
            QCOMPARE(log.count(QStringLiteral("ใบรับรองความปลอดภัยของ 127.0.0.1")), 1);
        }

        const QList<QSslCertificate> ca = QSslCertificate::fromPath(path("ca.pem"));
        QCOMPARE(ca.size(), 1);
        trustCertificateAuthorities(ca);
        const std::optional<ApiResponse> accepted =
            awaitTask(this, client.send(ApiRequest::get(QStringLiteral("/ping"))), 15000);
        QVERIFY(accepted);
        QCOMPARE(accepted->statusCode, std::optional<int>(200));
        const QList<QSslCertificate> trusted = QSslConfiguration::defaultConfiguration().caCertificates();
        const QList<QSslCertificate> system = QSslConfiguration::systemCaCertificates();
        QVERIFY(!system.isEmpty());
        // The authority is added to the system's list and does not replace it: 140 system
        // certificates would give 141.
        QCOMPARE(trusted.size(), system.size() + 1);
        QVERIFY(trusted.contains(system.constFirst()) && trusted.contains(ca.constFirst()));
        // The default TLS configuration is shared by the process, so the test authority must not
        // stay in it.
        trustCertificateAuthorities({});
    }
};

QTEST_MAIN(TestTls)
#include "tst_tls.moc"
