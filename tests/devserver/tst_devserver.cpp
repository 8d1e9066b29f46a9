/*
 * Runs the development server inside the test on a local port and fetches from it with the
 * project's own HTTP client. The port stored by initTestCase goes into the addresses the tests
 * build, so the server must be listening before the first request. Avatars are checked as valid,
 * round and repeatable pictures, and the update manifest is followed through to the installer it
 * names.
 */
#include "dev_server.h"
#include "services/http/http_client.h"

#include "../common/test_support.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSvgRenderer>
#include <QTest>

// The development stack's avatar pictures and update host, fetched the way the client fetches them.
class TestDevServer : public QObject {
    Q_OBJECT
    DevServer m_server;
    quint16 m_port = 0;

    // Style and seed go in with a single arg call, so a seed that itself contains "%3" is not
    // taken for a placeholder.
    QString url(const QString &style, const QString &seed) const {
        // The client writes the seed unencoded; QUrl encodes it on the way.
        return QStringLiteral("http://127.0.0.1:%1/avatar/9.x/%2/svg?size=1&radius=50&seed=%3")
            .arg(m_port)
            .arg(style, seed);
    }
    // When awaitTask gives no result this returns an empty T, so the checks that follow fail on an
    // empty body or response.
    template <class T> T wait(QCoro::Task<T> task) { return awaitTask(this, std::move(task)).value_or(T{}); }

private Q_SLOTS:
    void initTestCase() {
        // Port 0 asks the system for a free port, so test runs do not collide. If this check
        // fails, Qt Test skips the test functions.
        m_port = m_server.listen(0);
        QVERIFY(m_port > 0);
    }

    void pictures_data() {
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("seed");
        QTest::addColumn<QString>("text"); // what the picture must show; empty for none
        // The brackets around the expected text belong to the check: they make it the whole
        // content of an element, so ">N<" does not match "SN".
        QTest::newRow("person") << "initials"
                                << "Somchai Jaidee"
                                << ">SJ<";
        QTest::newRow("one word") << "initials"
                                  << "nurse"
                                  << ">N<";
        // The initials are "<" and "C", and the first must be written as &lt; or the picture would
        // no longer be valid XML.
        QTest::newRow("markup in the seed") << "initials"
                                            << "<b> co"
                                            << ">&lt;C<";
        QTest::newRow("channel, Thai name") << "bottts-neutral"
                                            << "ข่าวด่วน วอร์ด 3"
                                            << "";
    }
    void pictures() {
        QFETCH(QString, style);
        QFETCH(QString, seed);
        QFETCH(QString, text);
        const QByteArray svg = wait(HttpClient().download(url(style, seed)));
        QVERIFY2(svg.startsWith("<svg"), svg.constData());
        QVERIFY(QSvgRenderer(svg).isValid());
        QVERIFY(svg.contains(R"(rx="50")")); // radius 50: a circle
        if (!text.isEmpty())
            QVERIFY2(svg.contains(text.toUtf8()), svg.constData());
        QCOMPARE(wait(HttpClient().download(url(style, seed))), svg); // the same seed, the same picture
        // Another seed must change the picture, except for initials, where "nurse" and "nursex"
        // both give N.
        QVERIFY(wait(HttpClient().download(url(style, seed + QStringLiteral("x")))) != svg ||
                style == QLatin1String("initials"));
    }

    void unknownStyleIsNotFound() {
        const ApiResponse r =
            wait(HttpClient().send(ApiRequest::get(url(QStringLiteral("pixel-art"), QStringLiteral("a")))));
        QCOMPARE(r.statusCode, 404);
    }

    void updateManifestNamesItsInstaller() {
        // Set before the request, because the manifest and the installer must both carry this
        // version.
        m_server.setUpdateOffer(DevServer::UpdateOffer::offering(QStringLiteral("68.5.0")));
        const ApiResponse r = wait(HttpClient().send(ApiRequest::get(
            QStringLiteral("http://127.0.0.1:%1/notify/ovu-notification-services-version.json")
                .arg(m_port))));
        QCOMPARE(r.statusCode, 200);
        const QJsonObject manifest = r.body.toObject();
        QCOMPARE(manifest.value(QStringLiteral("version")).toString(), QStringLiteral("68.5.0"));
        QVERIFY(manifest.value(QStringLiteral("buildNumber")).isDouble());
        QVERIFY(QDate::fromString(manifest.value(QStringLiteral("date")).toString(), Qt::ISODate).isValid());
        QVERIFY(!manifest.value(QStringLiteral("changes")).toArray().isEmpty());
        // Uses the link from the manifest itself, so the link, the file and the checksum below are
        // checked together.
        const QByteArray installer =
            wait(HttpClient().download(manifest.value(QStringLiteral("downloadUrl")).toString()));
        QVERIFY(installer.contains("68.5.0"));
        // toHex writes lower-case digits, so the manifest's checksum must be lower case too.
        QCOMPARE(manifest.value(QStringLiteral("sha256")).toString().toLatin1(),
                 QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex());
    }
};

QTEST_GUILESS_MAIN(TestDevServer)
#include "tst_devserver.moc"
