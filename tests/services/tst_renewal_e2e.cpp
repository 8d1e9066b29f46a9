// A renewed token against the reference backend: the client sends the request again with the new
// token, and the backend performs it once; no error dialog follows a success.
#include "core/app_config.h"
#include "core/cipher.h"
#include "core/preferences.h"
#include "core/registry.h"
#include "services/http/base_service_api.h"
#include "services/http/endpoint.h"
#include "services/overlay/overlay_service.h"

#include "../common/dev_backend.h"
#include "../common/test_support.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

namespace {
constexpr qint64 kThanakorn = 2; // creates the ICU channel
constexpr qint64 kSudarat = 3;
constexpr qint64 kWeerapong = 6; // creates the dengue channel, which needs approval
} // namespace

class TestRenewalE2e : public QObject {
    Q_OBJECT
    DevBackend m_backend;
    QTemporaryDir m_dir;

    /// The client signed in as @p userId (a session made by the backend, as a sign-in would).
    void signIn(qint64 userId) {
        Registry::global().clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const AppConfig config = AppConfig::fromJson(m_backend.clientConfig());
        AppConfig::setGlobal(config);
        SessionCipher::setGlobal(SessionCipher(config.cipherKey, config.cipherIv));
        Preferences::setGlobal(std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.json"))));
        auto *endpoint = new Endpoint();
        endpoint->setJwt(m_backend.session(userId));
        Registry::global().put(endpoint);
        Registry::global().put(new BaseServiceApi());
    }
    std::optional<ApiResponse> call(const QString &path, const QJsonObject &body) {
        BaseServiceApi *api = Registry::global().find<BaseServiceApi>();
        return awaitTask(this, api->call([path, body] { return ApiRequest::post(path, body); }), 10000);
    }
    QJsonArray notices(qint64 userId, qint64 channelId, const QString &search) {
        const auto r =
            m_backend.get(QStringLiteral("/messages?userId=%1&channelId=%2&page=1&pageSize=100&search=%3")
                              .arg(userId)
                              .arg(channelId)
                              .arg(QString::fromLatin1(QUrl::toPercentEncoding(search))),
                          m_backend.session(userId));
        return r.json[QStringLiteral("data")].toArray();
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_backend.start()); }

    void aRenewalDuringAPostSendsTheNoticeOnce() {
        signIn(kThanakorn);
        const QString jwt = Registry::global().find<Endpoint>()->jwt();
        QCOMPARE(m_backend.dev("POST", QStringLiteral("/dev/refresh-token")).status, 200);
        const QString content = QStringLiteral("ต่ออายุครั้งเดียว %1").arg(QDateTime::currentMSecsSinceEpoch());
        const auto r =
            call(QStringLiteral("/push-notify-in-app"), QJsonObject{{QStringLiteral("content"), content},
                                                                    {QStringLiteral("channelId"), 5},
                                                                    {QStringLiteral("sender"), kThanakorn}});
        QVERIFY(r);
        QCOMPARE(r->statusCode, std::optional<int>(201));
        QVERIFY(Registry::global().find<Endpoint>()->jwt() != jwt);
        QCOMPARE(notices(kThanakorn, 5, content).size(), 1);
        QTest::qWait(1200); // an error dialog would open after its one-second pause
        QCOMPARE(OverlayService::global().count(), 0);
    }

    void aRenewalDuringAnApprovalApprovesOnceWithoutADialog() {
        // Sudarat asks to join the dengue channel; its creator approves with a renewal armed.
        const qint64 dengue =
            m_backend
                .channelNamed(kSudarat, QStringLiteral("เฝ้าระวังโรคไข้เลือดออก"), m_backend.session(kSudarat))
                .value(QStringLiteral("channelId"))
                .toInteger();
        QVERIFY(dengue > 0);
        const auto asked = m_backend.call("POST", QStringLiteral("/subscribes"),
                                          QJsonObject{{QStringLiteral("googleUserId"), kSudarat},
                                                      {QStringLiteral("channelId"), dengue},
                                                      {QStringLiteral("isWaitApprove"), true}},
                                          m_backend.session(kSudarat));
        QCOMPARE(asked.status, 201);
        signIn(kWeerapong);
        QCOMPARE(m_backend.dev("POST", QStringLiteral("/dev/refresh-token")).status, 200);
        const auto r =
            call(QStringLiteral("/subscribes"), QJsonObject{{QStringLiteral("googleUserId"), kSudarat},
                                                            {QStringLiteral("channelId"), dengue},
                                                            {QStringLiteral("isWaitApprove"), false}});
        QVERIFY(r);
        QVERIFY2(r->isSuccess(), qPrintable(r->statusText));
        QTest::qWait(1200);
        QCOMPARE(OverlayService::global().count(), 0);
        // Sudarat's request, the renewal answer and the approval sent again, which succeeded: the
        // renewal answer performed nothing, or the approval sent again would have been refused.
        const QByteArray log = m_backend.output();
        QCOMPARE(log.count("Post /api/v1/subscribes -> 20"), 3);
        QCOMPARE(log.count("Post /api/v1/subscribes -> 4"), 0);
    }
};

QTEST_GUILESS_MAIN(TestRenewalE2e)
#include "tst_renewal_e2e.moc"
