// The update manifest's records, the tags compared, the addresses a download may come from, and the
// manifest's signature.
#include "data/update_info_model.h"
#include "services/updater/updater_controller.h"

#include <QDir>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTest>

#include <openssl/evp.h>

namespace {
/// A fresh Ed25519 key pair: {private, public}, raw bytes.
std::pair<QByteArray, QByteArray> keyPair() {
    EVP_PKEY *pkey = nullptr;
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY_keygen_init(ctx);
    EVP_PKEY_keygen(ctx, &pkey);
    QByteArray priv(32, '\0'), pub(32, '\0');
    size_t n = 32, m = 32;
    EVP_PKEY_get_raw_private_key(pkey, reinterpret_cast<unsigned char *>(priv.data()), &n);
    EVP_PKEY_get_raw_public_key(pkey, reinterpret_cast<unsigned char *>(pub.data()), &m);
    EVP_PKEY_free(pkey);
    EVP_PKEY_CTX_free(ctx);
    return {priv, pub};
}
QByteArray sign(const QByteArray &priv, const QByteArray &data) {
    EVP_PKEY *key = EVP_PKEY_new_raw_private_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char *>(priv.constData()), 32);
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    QByteArray sig(64, '\0');
    size_t n = 64;
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key);
    EVP_DigestSign(ctx, reinterpret_cast<unsigned char *>(sig.data()), &n,
                   reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()));
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    return sig;
}
UpdateInfo parse(const char *json) {
    return UpdateInfo::fromJson(QJsonDocument::fromJson(json).object());
}
} // namespace

class TestUpdater : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void manifests_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<int>("changes");
        QTest::newRow("full") << QByteArray(R"({"version":"1.2.0","buildNumber":5,"date":"2024-05-01",)"
                                            R"("changes":[{"type":"fix","message":"m"},{}]})")
                              << "1.2.0+5" << 2;
        QTest::newRow("no build number") << QByteArray(R"({"version":"1.2.0"})") << "1.2.0+null" << 0;
        QTest::newRow("null changes")
            << QByteArray(R"({"version":"2","buildNumber":1,"changes":null})") << "2+1" << 0;
        QTest::newRow("empty") << QByteArray("{}") << "null+null" << 0;
    }
    void manifests() {
        QFETCH(QByteArray, json);
        QFETCH(QString, tag);
        QFETCH(int, changes);
        const UpdateInfo info = parse(json.constData());
        QCOMPARE(info.tag(), tag);
        QCOMPARE(info.changes.size(), changes);
        // The running 1.2.0 build 5 is current only for the same tag.
        QCOMPARE(info.tag() == UpdateInfo::tag(QStringLiteral("1.2.0"), QStringLiteral("5")),
                 tag == "1.2.0+5");
    }
    void wrongTypesAreRefused_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("version a number") << QByteArray(R"({"version":1})");
        QTest::newRow("build number text") << QByteArray(R"({"buildNumber":"5"})");
        QTest::newRow("changes an object") << QByteArray(R"({"changes":{}})");
    }
    void wrongTypesAreRefused() {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(RecordError, parse(json.constData()));
    }

    void downloadAddresses_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://updates.example.org/setup.exe" << true;
        QTest::newRow("http on loopback") << "http://127.0.0.1:8080/setup.exe" << true;
        QTest::newRow("http elsewhere") << "http://updates.example.org/setup.exe" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("data") << "data:application/octet-stream;base64,AAAA" << false;
        QTest::newRow("ftp") << "ftp://updates.example.org/setup.exe" << false;
        QTest::newRow("no host") << "https:///setup.exe" << false;
    }
    void downloadAddresses() {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(UpdaterController::isAllowedDownload(QUrl(url)), allowed);
    }

    void signatures() {
        const auto [priv, pub] = keyPair();
        const QByteArray manifest = R"({"version":"9.9.9","buildNumber":1})";
        const QByteArray signature = sign(priv, manifest);
        QVERIFY(UpdaterController::verifySignature(manifest, signature, pub));
        QVERIFY(!UpdaterController::verifySignature(manifest + " ", signature, pub));
        QByteArray flipped = signature;
        flipped[3] = char(flipped[3] ^ 1);
        QVERIFY(!UpdaterController::verifySignature(manifest, flipped, pub));
        QVERIFY(!UpdaterController::verifySignature(manifest, signature, keyPair().second));
        QVERIFY(!UpdaterController::verifySignature(manifest, QByteArray(), pub));
        QVERIFY(!UpdaterController::verifySignature(manifest, signature, QByteArray(31, 'x')));
    }

    // The installer goes into a folder of its own under a fixed name, never one from an address.
    void installerPlace() {
        QVERIFY(UpdaterController::installerPath().startsWith(UpdaterController::downloadFolder() +
                                                              QLatin1Char('/')));
        QVERIFY(UpdaterController::downloadFolder().startsWith(
            QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)));
    }
};

QTEST_GUILESS_MAIN(TestUpdater)
#include "tst_updater.moc"
