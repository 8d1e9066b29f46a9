/*
 * Drives the authenticated API calls against servers on the local host and checks the request as
 * sent, the answer the caller gets, and the token, preferences and dialogs left behind. Calls run
 * as coroutine tasks whose answers land in a shared optional, which the tests poll while the event
 * loop turns. The registry, configuration, cipher, preferences and overlay list are process-wide,
 * so the first four are rebuilt before each test, and a test that opens a dialog must close it
 * before ending. A test that needs another server configures again with its port before making its
 * call. One shared backend serves the scripted answers and records the requests it saw.
 */
#include "core/app_config.h"
#include "core/cipher.h"
#include "core/preferences.h"
#include "core/registry.h"
#include "modules/sign_in/providers/sign_in_provider.h"
#include "services/http/base_service_api.h"
#include "services/http/endpoint.h"
#include "services/http/http_client.h"
#include "services/overlay/overlay_service.h"

#include "../common/log_capture.h"
#include "../common/test_backend.h"
#include "../common/test_support.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using Result = std::shared_ptr<std::optional<ApiResponse>>;

class TestBaseServiceApi : public QObject {
    Q_OBJECT

    std::unique_ptr<TestBackend> m_backend;
    QTemporaryDir m_dir;
    // Shared by the two renewing handlers, which choose their answer by it. It must be zero when a
    // test starts, or the first answer of /renew would carry no token.
    int m_renewals = 0;

    // Replaces the global state so that later calls go to the given port. Configuration, cipher
    // and preferences are set before Endpoint and BaseServiceApi are created, so whatever those
    // read while being constructed belongs to this setup.
    void configure(quint16 port) {
        Registry::global().clear();
        // Carries out pending deleteLater() calls now; otherwise such objects would live on until
        // a later event loop turn, beside their replacements.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AppConfig c = exampleConfig();
        c.backendScheme = QStringLiteral("http");
        c.backendHost = QStringLiteral("127.0.0.1");
        c.backendPort = port;
        AppConfig::setGlobal(c);
        SessionCipher::setGlobal(SessionCipher(c.cipherKey, c.cipherIv));
        // The file must be gone before Preferences opens the path, or a token stored by an earlier
        // test could be read back in this one.
        QFile::remove(m_dir.filePath(QStringLiteral("prefs.json")));
        Preferences::setGlobal(std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.json"))));
        Registry::global().put(new Endpoint());
        Registry::global().put(new BaseServiceApi());
    }
    // Looked up on each use because configure() replaces the registered object. The result is
    // dereferenced unchecked, so configure() must have run first.
    BaseServiceApi &api() { return *Registry::global().find<BaseServiceApi>(); }
    Endpoint &endpoint() { return *Registry::global().find<Endpoint>(); }

    // The returned optional stays empty until the task has finished, so has_value() tells a
    // waiting test that the call is over.
    Result start(QCoro::Task<ApiResponse> task) { return startTask(this, std::move(task)); }
    Result call(const QString &path) {
        // The api receives a function that builds the request, not a finished request. The path is
        // captured by value because the coroutine may still need it after call() has returned.
        return start(api().call([path] {
            // The value mixes non-ASCII letters, a blank and the query's own separators, so a
            // missing or partial encoding shows up in the request line.
            return ApiRequest::get(path, {{QStringLiteral("q"), QStringLiteral("ก ข&=")}});
        }));
    }

private Q_SLOTS:
    void initTestCase() {
        // Debug output of both categories must be on, because the log checks on the bearer token
        // test count lines that would otherwise be filtered out.
        QLoggingCategory::setFilterRules(QStringLiteral("HTTP.debug=true\nAPI.debug=true"));
        m_backend = std::make_unique<TestBackend>();
        QVERIFY(m_backend->port() > 0);
        m_backend->on(QStringLiteral("/api/v1/echo"), [](const QHttpServerRequest &) {
            return TestBackend::json(R"({"data":{"ok":true},"total":3})");
        });
        // The first hit raises the counter to 1 and hands out a token; the second raises it to 2
        // and gives the plain value, which ends the renewal.
        m_backend->on(QStringLiteral("/api/v1/renew"), [this](const QHttpServerRequest &) {
            return ++m_renewals == 1 ? TestBackend::json(R"({"data":{"refreshToken":"renewed-token-1"}})")
                                     : TestBackend::json(R"({"data":{"value":1}})");
        });
        // Hands out a new token on every hit, forever-1, then forever-2 and so on, so nothing in
        // the answers themselves would end the renewing.
        m_backend->on(QStringLiteral("/api/v1/renew-forever"), [this](const QHttpServerRequest &) {
            return TestBackend::json(
                QStringLiteral(R"({"data":{"refreshToken":"forever-%1"}})").arg(++m_renewals).toUtf8());
        });
        m_backend->on(QStringLiteral("/api/v1/null-token"), [](const QHttpServerRequest &) {
            return TestBackend::json(R"({"data":{"refreshToken":null,"x":1}})");
        });
        // The token here sits inside a list element, not directly in a data object, and the status
        // is 201 to cover a success other than 200.
        m_backend->on(QStringLiteral("/api/v1/list"), [](const QHttpServerRequest &) {
            return TestBackend::json(R"({"data":[{"refreshToken":"not-a-renewal"}]})", 201);
        });
        for (int code : {204, 401, 404, 500}) {
            m_backend->on(QStringLiteral("/api/v1/status/%1").arg(code), [code](const QHttpServerRequest &) {
                return TestBackend::Reply{code, {}, {}};
            });
        }
    }

    // Qt Test runs this before every test function and again before each data row, so rows share
    // no requests, counter or stored token.
    void init() {
        m_renewals = 0;
        m_backend->requests.clear();
        configure(m_backend->port());
    }

    void everyRequestCarriesTheBearerToken_data() {
        QTest::addColumn<QString>("token");
        QTest::newRow("signed in") << "eyJhbGciOiJIUzI1NiJ9.secret-part";
        QTest::newRow("no token") << "";
    }
    void everyRequestCarriesTheBearerToken() {
        QFETCH(QString, token);
        RawHttpServer raw(R"({"data":{"ok":true},"total":3})");
        // Points the api away from the shared backend to a server that keeps the raw bytes, since
        // the request line and header are compared literally below.
        configure(raw.port());
        endpoint().setJwt(token);
        LogCapture log;
        Result r = call(QStringLiteral("/echo"));
        QTRY_VERIFY(r->has_value());
        QCOMPARE((*r)->statusCode, 200);
        QCOMPARE((*r)->data().toObject().value(QStringLiteral("ok")), QJsonValue(true));
        QCOMPARE((*r)->total(), 3);

        QCOMPARE(raw.requests.size(), 1);
        const QByteArray &request = raw.requests.first();
        // The query is percent-encoded UTF-8: the first letter is the bytes E0 B8 81 and becomes
        // %E0%B8%81, the blank becomes %20 rather than a plus sign, and the ampersand and equals
        // sign become %26 and %3D.
        QVERIFY2(request.startsWith("GET /api/v1/echo?q=%E0%B8%81%20%E0%B8%82%26%3D HTTP/1.1\r\n"),
                 request.constData());
        // Exactly "Bearer " + token, the trailing blank included when there is no token.
        QVERIFY2(request.contains("\r\nAuthorization: Bearer " + token.toUtf8() + "\r\n"),
                 request.constData());
        // The address and the header names are logged; the token never is.
        QCOMPARE(log.count(QStringLiteral("Request url:")), 1);
        QVERIFY(log.text().contains(QStringLiteral("Authorization")));
        // Every string contains the empty string, so this check would fail on the row without a
        // token.
        if (!token.isEmpty())
            QVERIFY2(!log.text().contains(token), qPrintable(log.text()));
    }

    void jsonBodies() {
        Result r = start(api().call([] {
            return ApiRequest::post(QStringLiteral("/echo"), QJsonObject{{"a", 1}});
        }));
        QTRY_VERIFY(r->has_value());
        const auto seen = m_backend->seen(QStringLiteral("/api/v1/echo"));
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].method, "POST");
        QCOMPARE(seen[0].contentType, "application/json");
        QCOMPARE(QJsonDocument::fromJson(seen[0].body).object(), (QJsonObject{{"a", 1}}));
    }

    void renewedTokenIsStoredAndTheRequestSentAgain() {
        // The old token goes out with the first request, the answer replaces it, and the same
        // request follows with the new one. Comparing both recorded requests shows that only the
        // authorization changed, not the query.
        endpoint().setJwt(QStringLiteral("old-token"));
        Result r = call(QStringLiteral("/renew"));
        QTRY_VERIFY(r->has_value());
        // The caller sees only the final answer.
        QCOMPARE((*r)->data().toObject().value(QStringLiteral("value")).toInt(), 1);
        const auto seen = m_backend->seen(QStringLiteral("/api/v1/renew"));
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen[0].authorization, "Bearer old-token");
        QCOMPARE(seen[1].authorization, "Bearer renewed-token-1");
        QCOMPARE(seen[1].query, seen[0].query);
        QCOMPARE(endpoint().jwt(), QStringLiteral("renewed-token-1"));
        // Stored encrypted, as sign-in stores it: a restart restores it.
        const Preferences reread(Preferences::global()->filePath());
        // Read through a second Preferences object, so the value comes from the file and not from
        // memory. A missing key gives an empty string, which passes the inequality below; the
        // decrypted comparison is what shows that a token was stored.
        const QString stored = reread.getString(QStringLiteral("jwt")).value_or(QString());
        QVERIFY(stored != QLatin1String("renewed-token-1"));
        QCOMPARE(decryptMyData(stored), QStringLiteral("renewed-token-1"));
    }

    // An answer that arrives after sign-out renews nothing: no token is kept or stored, the request
    // is not sent again and no error dialog shows; the caller gets the answer as it came.
    void anAnswerAfterSignOutActsOnNothing() {
        endpoint().setJwt(QStringLiteral("old-token"));
        m_backend->hold(QStringLiteral("/api/v1/renew"));
        Result r = call(QStringLiteral("/renew"));
        // The request must have reached the backend before the session ends; otherwise the test
        // would cover a call made after sign-out instead of an answer arriving after it.
        QTRY_COMPARE(m_backend->seen(QStringLiteral("/api/v1/renew")).size(), 1);
        endpoint().endSession();
        QVERIFY(Preferences::global()->clear());
        m_backend->releaseAll();
        QTRY_VERIFY(r->has_value());
        QVERIFY((*r)->isSuccess());
        QCOMPARE(m_backend->seen(QStringLiteral("/api/v1/renew")).size(), 1);
        QCOMPARE(endpoint().jwt(), QString());
        QVERIFY(!Preferences(Preferences::global()->filePath()).containsKey(QStringLiteral("jwt")));
        QCOMPARE(OverlayService::global().count(), 0);
        // The next session's calls renew as before.
        endpoint().setJwt(QStringLiteral("new-session"));
        // Back to zero so that the next call is answered with a token; with the counter at 1 it
        // would get the plain value and nothing would be renewed.
        m_renewals = 0;
        Result next = call(QStringLiteral("/renew"));
        QTRY_VERIFY(next->has_value());
        QCOMPARE(endpoint().jwt(), QStringLiteral("renewed-token-1"));
    }

    void answersWithoutRenewalAreUsedDirectly_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("null refreshToken") << "/null-token";
        QTest::newRow("data is a list") << "/list";
    }
    // Both answers mention refreshToken without offering one: a null value, and a list where an
    // object would be. One request seen and an unchanged token show that neither was taken for a
    // renewal.
    void answersWithoutRenewalAreUsedDirectly() {
        QFETCH(QString, path);
        endpoint().setJwt(QStringLiteral("kept"));
        Result r = call(path);
        QTRY_VERIFY(r->has_value());
        QVERIFY((*r)->isSuccess());
        QCOMPARE(m_backend->seen(QStringLiteral("/api/v1") + path).size(), 1);
        QCOMPARE(endpoint().jwt(), QStringLiteral("kept"));
        QCOMPARE(OverlayService::global().count(), 0);
    }

    // The token of the last answer is stored too, though no request follows it. With a limit of 2,
    // for example, three requests are seen and the token ends as forever-3.
    void renewalsAreBounded() {
        Result r = call(QStringLiteral("/renew-forever"));
        QTRY_VERIFY(r->has_value());
        // The first answer and one per allowed renewal; then the last answer is used as it is.
        QCOMPARE(m_backend->seen(QStringLiteral("/api/v1/renew-forever")).size(),
                 BaseServiceApi::kMaxTokenRenewals + 1);
        QCOMPARE((*r)->statusCode, 200);
        // The counter rises once per request, so the number in the stored token equals the number
        // of requests.
        QCOMPARE(endpoint().jwt(), QStringLiteral("forever-%1").arg(BaseServiceApi::kMaxTokenRenewals + 1));
    }

    void failuresShowTheErrorDialogFirst_data() {
        QTest::addColumn<QString>("path"); // empty: a port where nothing listens
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("204") << "/status/204"
                             << "204"
                             << "No Content";
        QTest::newRow("401") << "/status/401"
                             << "401"
                             << "Unauthorized";
        QTest::newRow("404") << "/status/404"
                             << "404"
                             << "Not Found";
        QTest::newRow("500") << "/status/500"
                             << "500"
                             << "Internal Server Error";
        // Without any HTTP answer there is no status code, and the dialog's property then reads as
        // the text null.
        QTest::newRow("refused") << ""
                                 << "null"
                                 << "Connection refused";
    }
    void failuresShowTheErrorDialogFirst() {
        QFETCH(QString, path);
        QFETCH(QString, code);
        QFETCH(QString, text);
        if (path.isEmpty())
            configure(closedPort());
        OverlayService &overlays = OverlayService::global();
        // The spy must exist before the call starts, or the signal could be missed.
        QSignalSpy opened(&overlays, &OverlayService::opened);
        QElapsedTimer clock;
        clock.start();
        Result r = call(path.isEmpty() ? QStringLiteral("/echo") : path);

        QVERIFY(opened.wait(5000));
        // The limit is 900 ms rather than 1000 to leave room for timer inaccuracy.
        QVERIFY2(clock.elapsed() >= 900, "the dialog waits a second after the failure");
        const QVariantMap dialog = overlays.entries().constLast();
        QCOMPARE(dialog.value("name").toString(), QStringLiteral("ApiErrorDialog"));
        const QVariantMap props = dialog.value("properties").toMap();
        QCOMPARE(props.value("statusCode").toString(), code);
        QVERIFY2(props.value("statusText").toString().contains(text, Qt::CaseInsensitive),
                 qPrintable(props.value("statusText").toString()));

        // Lets the event loop run for a moment, so a call that wrongly finished while its dialog
        // was open would have the chance to show it.
        QTest::qWait(50);
        QVERIFY2(!r->has_value(), "the caller waits for the dialog to close");
        overlays.close(dialog.value("id").toInt());
        QTRY_VERIFY(r->has_value());
        // A status is expected in every row but the refused connection, where the dialog's code
        // was null.
        QCOMPARE((*r)->statusCode.has_value(), code != QLatin1String("null"));
        QCOMPARE(overlays.count(), 0);
    }

    // "Retry" sends a request that only reads again, and its answer is the call's; a request that
    // changes something is not offered a retry (the button only closes, and says so).
    void retrySendsAReadingRequestAgain() {
        // The first hit gets 503 and opens the dialog; closing it with the result "retry" causes
        // the second hit, whose 200 becomes the call's answer. A count of 2 shows that one retry
        // sent one request.
        int asked = 0;
        m_backend->on(QStringLiteral("/api/v1/flaky"), [&asked](const QHttpServerRequest &) {
            return ++asked == 1 ? TestBackend::Reply{503, {}, {}}
                                : TestBackend::json(R"({"data":{"ok":true}})");
        });
        OverlayService &overlays = OverlayService::global();
        Result r = start(api().call([] { return ApiRequest::get(QStringLiteral("/flaky"), {}); }));
        QTRY_COMPARE_WITH_TIMEOUT(overlays.count(), 1, 5000);
        QVERIFY(overlays.entries().constLast().value("properties").toMap().value("retryable").toBool());
        overlays.close(overlays.entries().constLast().value("id").toInt(), QStringLiteral("retry"));
        QTRY_VERIFY(r->has_value());
        QCOMPARE(asked, 2);
        QCOMPARE((*r)->statusCode, std::optional<int>(200));
        QCOMPARE(overlays.count(), 0);

        Result posted =
            start(api().call([] { return ApiRequest::post(QStringLiteral("/status/500"), QJsonObject()); }));
        QTRY_COMPARE_WITH_TIMEOUT(overlays.count(), 1, 5000);
        QVERIFY(!overlays.entries().constLast().value("properties").toMap().value("retryable").toBool());
        // Taken while the dialog is open, so any request sent because of the "retry" result below
        // would raise the count.
        const qsizetype requests = m_backend->requests.size();
        overlays.close(overlays.entries().constLast().value("id").toInt(), QStringLiteral("retry"));
        QTRY_VERIFY(posted->has_value());
        QCOMPARE(m_backend->requests.size(), requests); // not sent again
        QCOMPARE((*posted)->statusCode, std::optional<int>(500));
    }

    // The two calls fail independently and their dialogs are open together. Which one lies on top
    // depends on the order in which the failures come in, so the check after the first close
    // accepts either call, but exactly one, as finished.
    void failingCallsStackTheirDialogs() {
        OverlayService &overlays = OverlayService::global();
        Result a = call(QStringLiteral("/status/500"));
        Result b = call(QStringLiteral("/status/404"));
        QTRY_COMPARE_WITH_TIMEOUT(overlays.count(), 2, 5000);
        overlays.closeTopmost();
        QTRY_VERIFY(b->has_value() != a->has_value());
        overlays.closeTopmost();
        QTRY_VERIFY(a->has_value() && b->has_value());
    }

    void signInClientHasTheGeneralDefaults() {
        Registry::global().put(new SignInProvider());
        const HttpClient &client = Registry::global().find<SignInProvider>()->client();
        QCOMPARE(client.settings().timeoutMs, 5000);
        QCOMPARE(client.settings().contentType, "application/json; charset=utf-8");
        // Sent through the client directly, not through the api. The api sends an Authorization
        // header even with an empty token, so the missing header below shows that this client adds
        // none of its own.
        Result r = start(client.send(ApiRequest::post(QStringLiteral("/echo"), QJsonObject{{"x", 1}})));
        QTRY_VERIFY(r->has_value());
        const auto seen = m_backend->seen(QStringLiteral("/api/v1/echo"));
        QCOMPARE(seen.size(), 1);
        QVERIFY(!seen[0].hasAuthorization);
        QCOMPARE(seen[0].contentType, "application/json; charset=utf-8");
        QCOMPARE(api().client().settings().timeoutMs, 8000);
        QCOMPARE(api().client().settings().maxRedirects, 5);
    }

    // A status line whose body then stalls, trickles past the deadline or is cut is no answer:
    // no status, and an outcome as open as a time-out's (whatever it made may have been made).
    void anIncompleteAnswerIsNoAnswer_data() {
        QTest::addColumn<QByteArray>("kind");
        QTest::newRow("body cut off") << QByteArray("cut");
        QTest::newRow("body trickling past the deadline") << QByteArray("trickle");
        QTest::newRow("body stalled") << QByteArray("stall");
    }
    void anIncompleteAnswerIsNoAnswer() {
        QFETCH(QByteArray, kind);
        QTcpServer server;
        // Port 0 lets the system pick a free port, which is read back for the base URL.
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        QList<QTcpSocket *> sockets;
        connect(&server, &QTcpServer::newConnection, this, [&] {
            QTcpSocket *s = server.nextPendingConnection();
            sockets << s;
            connect(s, &QTcpSocket::readyRead, s, [s, kind] {
                // Answers once, when the blank line ending the request headers has arrived. The
                // property keeps a body that comes in a separate read from causing a second
                // answer.
                if (!s->readAll().contains("\r\n\r\n") || s->property("answered").toBool())
                    return;
                s->setProperty("answered", true);
                // Announces 400 body bytes but sends 18, so the client has a valid 201 status line
                // and is left waiting for 382 more bytes.
                s->write(
                    "HTTP/1.1 201 Created\r\nContent-Type: application/json\r\nContent-Length: 400\r\n\r\n"
                    "{\"data\":{\"ok\":true");
                // The cut row closes the connection after flushing what was written, the trickle
                // row keeps adding bytes, and the stall row matches neither branch and leaves the
                // connection open and silent.
                if (kind == "cut") {
                    s->flush();
                    s->disconnectFromHost();
                } else if (kind == "trickle") {
                    // At this pace the missing bytes would take almost two minutes, while about
                    // three arrive before the 1000 ms deadline. A limit on silence alone would not
                    // end the request; one on the whole duration does. The timer is a child of the
                    // socket and goes with it.
                    auto *beat = new QTimer(s); // a byte every 300 ms: never a gap of a second
                    connect(beat, &QTimer::timeout, s, [s] { s->write(" "); });
                    beat->start(300);
                }
            });
        });
        HttpClientSettings settings;
        settings.baseUrl = QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
        settings.timeoutMs = 1000;
        const HttpClient client(settings);
        // The deadline ends the request: the wait here is far longer than it.
        const auto response =
            awaitTask(this, client.send(ApiRequest::post(QStringLiteral("/x"), QJsonObject())), 10000);
        QVERIFY(response);
        QVERIFY2(!response->statusCode, qPrintable(QString::number(response->statusCode.value_or(0))));
        // Holds for the cut connection as well, which is reported like a time-out although the
        // deadline had not been reached.
        QVERIFY(response->timedOut);
        QVERIFY(!response->statusText.isEmpty());
        QVERIFY(response->body.isUndefined());
    }

    // The one test at the real time-out.
    void silentServerTimesOutAfterEightSeconds() {
        SilentServer silent;
        configure(silent.port());
        OverlayService &overlays = OverlayService::global();
        Result r = call(QStringLiteral("/echo"));
        // The dialog is due after about nine seconds, eight for the time-out and one for the delay
        // before it opens, so the wait needs to be well above that.
        QTRY_COMPARE_WITH_TIMEOUT(overlays.count(), 1, 15000);
        const QVariantMap props = overlays.entries().constLast().value("properties").toMap();
        QCOMPARE(props.value("statusCode").toString(), QStringLiteral("null"));
        QVERIFY2(props.value("statusText").toString().contains(QStringLiteral("8 seconds")),
                 qPrintable(props.value("statusText").toString()));
        overlays.closeTopmost();
        QTRY_VERIFY(r->has_value());
        QVERIFY(!(*r)->statusCode);
    }
};

// Runs under a QCoreApplication, without a GUI. The dialogs are entries in the overlay service
// here, which is why the tests read their properties and close them by call.
QTEST_GUILESS_MAIN(TestBaseServiceApi)
#include "tst_base_service_api.moc"
