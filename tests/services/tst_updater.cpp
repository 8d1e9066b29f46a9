// The update manifest's records, the tags compared, the addresses a download may come from, and the
// manifest's signature.
#include "core/app_config.h"
#include "data/update_info_model.h"
#include "services/overlay/overlay_service.h"
#include "services/updater/updater_controller.h"

#include "../../bench/resident_memory.h"
#include "../common/overlay_helpers.h"
#include "../common/test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QPointer>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <openssl/evp.h>

namespace {
/// A fresh Ed25519 key pair: {private, public}, raw bytes.
std::pair<QByteArray, QByteArray> keyPair() {
    // The pointer has to start as null, because key generation then allocates the key object
    // itself; the caller owns the result and frees it below.
    EVP_PKEY *pkey = nullptr;
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY_keygen_init(ctx);
    EVP_PKEY_keygen(ctx, &pkey);
    QByteArray priv(32, '\0'), pub(32, '\0');
    // Both lengths go in as the buffer size and come back as the bytes written. An Ed25519 private
    // key and public key are 32 raw bytes each, so the buffers fit exactly.
    size_t n = 32, m = 32;
    EVP_PKEY_get_raw_private_key(pkey, reinterpret_cast<unsigned char *>(priv.data()), &n);
    EVP_PKEY_get_raw_public_key(pkey, reinterpret_cast<unsigned char *>(pub.data()), &m);
    EVP_PKEY_free(pkey);
    EVP_PKEY_CTX_free(ctx);
    return {priv, pub};
}
// Signs the data with a raw 32-byte private key and returns the raw 64-byte Ed25519 signature,
// with no hex or base64 around it. The key from keyPair().first fits here, and its partner in
// second is what verification takes.
QByteArray sign(const QByteArray &priv, const QByteArray &data) {
    EVP_PKEY *key = EVP_PKEY_new_raw_private_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char *>(priv.constData()), 32);
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    QByteArray sig(64, '\0');
    size_t n = 64;
    // The digest argument stays null because Ed25519 does its own hashing; OpenSSL refuses a
    // separate digest for this key type.
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key);
    // Ed25519 needs the whole message in one call, so there is no update step. The length goes in
    // as the 64-byte capacity and comes back as the signature size.
    EVP_DigestSign(ctx, reinterpret_cast<unsigned char *>(sig.data()), &n,
                   reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()));
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    return sig;
}
// Text that is not valid JSON yields an empty object here, so a typing slip in a test row would
// behave like the row with "{}" instead of failing to parse. Exceptions from the record's own
// checks pass through to the caller.
UpdateInfo parse(const char *json) {
    return UpdateInfo::fromJson(QJsonDocument::fromJson(json).object());
}

/// An update host on 127.0.0.1 that misbehaves at the socket: each request's path chooses a
/// script that writes to the socket as it likes (headers, bytes, pauses).
class ScriptedHost {
public:
    using Script = std::function<void(QTcpSocket *)>;
    // Port 0 lets the system pick a free port, so parallel runs do not collide. The address is
    // therefore known only once the host exists, and tests read it from base() before they build
    // their config or manifest.
    ScriptedHost() {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            // One signal may stand for several waiting connections, so the loop takes them until
            // none is left.
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                // Each connection has its own buffer, since a request may arrive in several
                // pieces. The lambda holds the shared pointer, so the buffer lives as long as the
                // signal connection does.
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
                    *buffer += s->readAll();
                    // The blank line ends the request head. Until it has arrived the handler
                    // returns and keeps what it has; no request body is expected.
                    const qsizetype end = buffer->indexOf("\r\n\r\n");
                    if (end < 0 || buffer->isEmpty())
                        return;
                    // The request line "GET /setup HTTP/1.1" splits at spaces into the method, the
                    // path and the protocol, so index 1 is "/setup". A missing part gives an empty
                    // path rather than a read past the end.
                    const QByteArray path = buffer->split(' ').value(1);
                    // Emptying the buffer lets a second request on the same connection be read
                    // from its own start.
                    buffer->clear();
                    paths << QString::fromLatin1(path);
                    // Scripts are looked up when the request arrives, so a test may add them after
                    // the host is constructed. The path must match the key exactly, query
                    // included; anything else gets the 404.
                    if (const auto it = scripts.constFind(QString::fromLatin1(path));
                        it != scripts.constEnd())
                        (*it)(s);
                    else
                        s->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
                });
            }
        });
    }
    [[nodiscard]] QString base() const {
        return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
    }

    /// Writes @p chunk every @p everyMs until @p total bytes went (the socket's own timer).
    static void trickle(QTcpSocket *s, QByteArray chunk, int everyMs, qint64 total) {
        // The count is shared through a pointer because the lambda's captured copies are constant
        // between ticks.
        auto sent = std::make_shared<qint64>(0);
        // The socket owns the timer, so a client that drops the connection and has its socket
        // deleted takes the timer along.
        auto *timer = new QTimer(s);
        QObject::connect(timer, &QTimer::timeout, s, [s, timer, chunk, sent, total] {
            // The total is checked before a write, so it is rounded up to whole chunks. With 64
            // KiB chunks and a total of 4 MiB, 64 ticks write and the 65th closes. Closing still
            // sends what is waiting in the socket's buffer.
            if (*sent >= total || s->state() != QAbstractSocket::ConnectedState) {
                timer->stop();
                s->disconnectFromHost();
                return;
            }
            s->write(chunk);
            *sent += chunk.size();
        });
        // The first chunk leaves after one interval, not at once, so headers written before the
        // call go out ahead of it.
        timer->start(everyMs);
    }

    QHash<QString, Script> scripts;
    QStringList paths;

private:
    QTcpServer m_server;
};

const QString kManifest = QStringLiteral("/notify/ovu-notification-services-version.json");

// The length is counted in bytes of the encoded body, as HTTP requires, so text outside ASCII is
// still framed correctly.
QByteArray okJson(const QByteArray &body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// Looks through the process-wide overlay list by name. Since that list outlives a single test,
// tests close all overlays first, or a dialog left over from an earlier row would count.
bool updateDialogOpen() {
    for (const QVariantMap &e : OverlayService::global().entries())
        if (e.value(QStringLiteral("name")) == QLatin1String("ConfirmUpdateWidget"))
            return true;
    return false;
}
} // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data supplies the rows
// for the slot with the same name before it. App config and overlays are global, so each test sets
// up what it depends on.
class TestUpdater : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void manifests_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<int>("changes");
        // The second change is an empty object and still counts, hence 2. The tag joins version
        // and build number with a plus sign.
        QTest::newRow("full") << QByteArray(R"({"version":"1.2.0","buildNumber":5,"date":"2024-05-01",)"
                                            R"("changes":[{"type":"fix","message":"m"},{}]})")
                              << "1.2.0+5" << 2;
        // An absent build number is written as the word null in the tag, so this tag cannot equal
        // that of a numbered build.
        QTest::newRow("no build number") << QByteArray(R"({"version":"1.2.0"})") << "1.2.0+null" << 0;
        // A null list is accepted and reads as no changes, unlike the object in
        // wrongTypesAreRefused, which throws.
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
    // Absent or null fields are tolerated, but a value of the wrong JSON type must raise
    // RecordError. No exception, or one of an unrelated type, fails the row.
    void wrongTypesAreRefused() {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(RecordError, parse(json.constData()));
    }

    // The configured update host is http://127.0.0.1:8080 (development): only it may be plain http,
    // and a redirect hop keeps the rules of the first address.
    void downloadAddresses_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("first"); // the address a redirect came from; empty: none
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://updates.example.org/setup.exe"
                               << "" << true;
        QTest::newRow("http from the update host on this machine") << "http://127.0.0.1:8080/setup.exe"
                                                                   << "" << true;
        // The port is part of the match: 9999 is refused although the machine is the same as the
        // configured 8080.
        QTest::newRow("http on this machine, another port") << "http://127.0.0.1:9999/setup.exe"
                                                            << "" << false;
        QTest::newRow("http elsewhere") << "http://updates.example.org/setup.exe"
                                        << "" << false;
        // The same address is allowed when asked for directly. It is refused here because the
        // chain began with https and a hop may not step down to http.
        QTest::newRow("https redirected to http on this machine")
            << "http://127.0.0.1:8080/setup.exe"
            << "https://updates.example.org/setup.exe" << false;
        // A redirect may move to another host as long as it stays on https.
        QTest::newRow("https redirected to https") << "https://cdn.example.org/setup.exe"
                                                   << "https://updates.example.org/setup.exe" << true;
        QTest::newRow("the update host redirected to itself") << "http://127.0.0.1:8080/b.exe"
                                                              << "http://127.0.0.1:8080/a.exe" << true;
        QTest::newRow("file") << "file:///etc/passwd"
                              << "" << false;
        QTest::newRow("data") << "data:application/octet-stream;base64,AAAA"
                              << "" << false;
        QTest::newRow("ftp") << "ftp://updates.example.org/setup.exe"
                             << "" << false;
        // The scheme alone is not enough: three slashes leave the host part empty, and such an
        // address is refused.
        QTest::newRow("no host") << "https:///setup.exe"
                                 << "" << false;
    }
    void downloadAddresses() {
        QFETCH(QString, url);
        QFETCH(QString, first);
        QFETCH(bool, allowed);
        // The rule reads the global config, so the update host is set in every row and does not
        // depend on which test ran before.
        AppConfig config = exampleConfig();
        config.updateHost = QUrl(QStringLiteral("http://127.0.0.1:8080"));
        AppConfig::setGlobal(config);
        QCOMPARE(UpdaterController::isAllowedDownload(QUrl(url), QUrl(first)), allowed);
    }

    void signatures() {
        const auto [priv, pub] = keyPair();
        const QByteArray manifest = R"({"version":"9.9.9","buildNumber":1})";
        const QByteArray signature = sign(priv, manifest);
        QVERIFY(UpdaterController::verifySignature(manifest, signature, pub));
        // The signature covers the exact bytes. A trailing space leaves the JSON meaning the same,
        // yet verification must fail, so a manifest has to be checked as received and not after
        // being parsed and written again.
        QVERIFY(!UpdaterController::verifySignature(manifest + " ", signature, pub));
        QByteArray flipped = signature;
        // Flips the lowest bit of the fourth byte, the smallest possible damage. The cast is
        // needed because the exclusive or yields an int.
        flipped[3] = char(flipped[3] ^ 1);
        QVERIFY(!UpdaterController::verifySignature(manifest, flipped, pub));
        // The second key is well formed but belongs to another pair, so this fails on the
        // mathematics and not on the key's shape.
        QVERIFY(!UpdaterController::verifySignature(manifest, signature, keyPair().second));
        QVERIFY(!UpdaterController::verifySignature(manifest, QByteArray(), pub));
        // A key one byte short of 32 must give false, not a crash or a read past its end.
        QVERIFY(!UpdaterController::verifySignature(manifest, signature, QByteArray(31, 'x')));
    }

    // Only a later release is offered; a replayed older manifest is not.
    void laterReleases_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("build");
        QTest::addColumn<bool>("newer");
        // Each row is compared with a running 68.4.9 build 17. The version decides first, and the
        // build number counts only when the versions are equal.
        QTest::newRow("same") << "68.4.9" << 17 << false;
        QTest::newRow("same version, later build") << "68.4.9" << 18 << true;
        QTest::newRow("same version, earlier build") << "68.4.9" << 16 << false;
        // Parts compare as numbers: 10 is above 9, although the text "10" sorts before "9". The
        // lower build number 1 then has no say.
        QTest::newRow("later patch, earlier build") << "68.4.10" << 1 << true;
        QTest::newRow("later minor") << "68.5" << 1 << true;
        QTest::newRow("trailing zero is the same version") << "68.4.9.0" << 17 << false;
        QTest::newRow("older major, later build") << "67.9.9" << 99 << false;
        QTest::newRow("older as text order would say newer") << "68.10.0" << 1 << true;
        // A version that cannot be read as numbers is never newer, however high its build number;
        // the negative part below is refused likewise.
        QTest::newRow("not a version") << "latest" << 99 << false;
        QTest::newRow("negative part") << "68.-1.9" << 99 << false;
    }
    void laterReleases() {
        QFETCH(QString, version);
        QFETCH(int, build);
        QFETCH(bool, newer);
        UpdateInfo info;
        info.version = version;
        info.buildNumber = build;
        QCOMPARE(info.isNewerThan(QStringLiteral("68.4.9"), QStringLiteral("17")), newer);
        // Without a build number nothing is offered, even for versions such as 68.5 that are later
        // by themselves. This holds for every row.
        UpdateInfo noBuild;
        noBuild.version = version;
        QVERIFY(!noBuild.isNewerThan(QStringLiteral("68.4.9"), QStringLiteral("17")));
    }

    // An update host that misbehaves costs neither memory, time nor a wrong installer.
    void hostileUpdateHost_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("snackbar");
        QTest::addColumn<bool>("dialog"); // the offer is made, the download fails
        QTest::newRow("manifest that never ends")
            << "endless"
            << "Error checking for updates: ข้อมูลอัปเดตใหญ่เกิน 1048576 ไบต์" << false;
        QTest::newRow("manifest that trickles")
            << "trickle"
            << "Error checking for updates: เครื่องให้บริการอัปเดตตอบไม่เสร็จภายใน 1 วินาที" << false;
        QTest::newRow("older release replayed")
            << "older"
            << "Check version: You're already using the latest version." << false;
        QTest::newRow("redirect to plain http elsewhere")
            << "redirect"
            << "Error downloading update: ไม่อนุญาตให้ดาวน์โหลดจากที่อยู่นี้" << true;
        QTest::newRow("redirect loop") << "loop"
                                       << "Error downloading update: ที่อยู่ดาวน์โหลดส่งต่อวนไม่รู้จบ" << true;
        QTest::newRow("installer too large by its length")
            << "huge"
            << "Error downloading update: ตัวติดตั้งใหญ่เกิน 1 MB" << true;
        QTest::newRow("installer passing the cap without a length")
            << "endlessInstaller"
            << "Error downloading update: ตัวติดตั้งใหญ่เกิน 1 MB" << true;
    }
    // Runs one kind of misbehaviour from check to failure. The manifest script decides whether an
    // offer appears; rows with a dialog go on to press download, which brings in the /setup
    // script. Each row must end with its exact snackbar text, no launch and no installer file.
    void hostileUpdateHost() {
        QFETCH(QString, kind);
        QFETCH(QString, snackbar);
        QFETCH(bool, dialog);
        // A snackbar left from the previous row would satisfy the wait below before this row had
        // done anything.
        closeAllOverlays();
        ScriptedHost host;
        AppConfig config = AppConfig::fromJson(
            QJsonDocument::fromJson([] {
                QFile f(QStringLiteral(OVU_SOURCE_DIR "/config/ovu_notification_services.example.json"));
                f.open(QIODevice::ReadOnly);
                return f.readAll();
            }())
                .object());
        // Plain http is allowed from the configured update host alone, port included, so the
        // config must name this very host or the download addresses would be refused for the wrong
        // reason.
        config.updateHost = QUrl(host.base());
        config.updatePublicKey.clear();
        AppConfig::setGlobal(config);

        // These bytes are never served in this test. They give the manifest a well-formed
        // checksum, so a row fails for its own misbehaviour and not for a malformed offer.
        const QByteArray installer(64 * 1024, 'x');
        const QString sha =
            QString::fromLatin1(QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex());
        const auto offer = [&](const QString &version, const QString &path) {
            return QJsonDocument(QJsonObject{{"version", version},
                                             {"buildNumber", 1},
                                             {"sha256", sha},
                                             {"downloadUrl", host.base() + path}})
                .toJson(QJsonDocument::Compact);
        };
        const QByteArray later = offer(QStringLiteral("99.0.0"), QStringLiteral("/setup"));
        // The scripts capture the test's locals by reference. They run while the waits below turn
        // the event loop, when those locals are still alive.
        host.scripts.insert(kManifest, [&](QTcpSocket *s) {
            if (kind == QLatin1String("endless")) {
                // Without a Content-Length the body lasts until the connection closes, so the
                // client cannot refuse it by its header. The open bracket followed by spaces is a
                // valid but unfinished JSON start.
                s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n[");
                // The bracket and 16 chunks make 1048577 bytes, one over the cap named in the
                // expected text. The full 8 MiB leaves ample room for the client to stop early.
                ScriptedHost::trickle(s, QByteArray(64 * 1024, ' '), 5, 8 * 1024 * 1024);
            } else if (kind == QLatin1String("trickle")) {
                s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 1000\r\n\r\n");
                // One byte every 200 ms would need 200 seconds for the promised 1000. Data keeps
                // arriving, so a limit on silence would not notice; the deadline for the whole
                // answer must.
                ScriptedHost::trickle(s, " ", 200, 1000);
            } else if (kind == QLatin1String("older")) {
                s->write(okJson(offer(QStringLiteral("1.0.0"), QStringLiteral("/setup"))));
            } else {
                s->write(okJson(later));
            }
        });
        // The loop row redirects to its own address, which the address rules allow at every hop,
        // so something other than those rules has to end it. The huge row sends headers and no
        // body, so the refusal must come from the announced length.
        host.scripts.insert(QStringLiteral("/setup"), [&](QTcpSocket *s) {
            if (kind == QLatin1String("redirect"))
                s->write("HTTP/1.1 302 Found\r\nLocation: http://updates.invalid/setup\r\nContent-Length: "
                         "0\r\n\r\n");
            else if (kind == QLatin1String("loop"))
                s->write("HTTP/1.1 302 Found\r\nLocation: " + host.base().toUtf8() +
                         "/setup\r\nContent-Length: 0\r\n\r\n");
            else if (kind == QLatin1String("huge"))
                s->write("HTTP/1.1 200 OK\r\nContent-Length: 5000000000\r\n\r\n");
            else if (kind == QLatin1String("endlessInstaller")) {
                s->write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
                // Sixteen chunks reach exactly 1 MiB and the 17th goes past it. With no length
                // announced, the client has to count bytes as they arrive.
                ScriptedHost::trickle(s, QByteArray(64 * 1024, 'x'), 2, 4 * 1024 * 1024);
            }
        });

        UpdaterController updater;
        updater.setRunningVersion(QStringLiteral("68.4.9"), QStringLiteral("17"));
        // One second keeps the trickling row short and is the figure in its expected message; the
        // 1 MiB installer cap set next matches the installer messages in the same way.
        updater.setManifestDeadlineMs(1000);
        updater.setMaxInstallerBytes(1024 * 1024);
        QStringList launched;
        // Stands in for starting a program: it records the path, so the test can prove that
        // nothing was launched.
        updater.setLauncher([&](const QString &path) {
            launched << path;
            return true;
        });
        // A file left by an earlier run would make the check for a missing installer fail.
        QFile::remove(UpdaterController::installerPath());
        updater.checkForUpdate(true);
        if (dialog) {
            QTRY_VERIFY_WITH_TIMEOUT(updateDialogOpen(), 5000);
            updater.pressDownload();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!snackbarTexts().isEmpty(), 10000);
        QCOMPARE(snackbarTexts().constFirst(), snackbar);
        // The dialog stays open after a failed download, and rows refused at the manifest never
        // open one.
        QCOMPARE(updateDialogOpen(), dialog);
        QVERIFY(launched.isEmpty());
        QVERIFY(!QFile::exists(UpdaterController::installerPath()));
        // The downloading state may clear a little after the snackbar appears, so this waits
        // instead of checking once.
        QTRY_VERIFY(!updater.isDownloading());
        closeAllOverlays();
    }

    // A large installer goes to its file as it arrives: the client's memory stays flat (a 256 MiB
    // download, served as fast as the client takes it), and the file is the installer, launched.
    void aLargeInstallerStreamsToItsFile() {
        closeAllOverlays();
        ScriptedHost host;
        AppConfig config = exampleConfig();
        config.updateHost = QUrl(host.base());
        config.updatePublicKey.clear();
        AppConfig::setGlobal(config);
        constexpr qint64 kTotal = qint64(256) * 1024 * 1024;
        const QByteArray chunk(256 * 1024, 'i');
        // The checksum is built from the same chunk 1024 times over, so the 256 MiB never sit in
        // memory, where they would blur the measurement.
        QCryptographicHash hash(QCryptographicHash::Sha256);
        for (qint64 sent = 0; sent < kTotal; sent += chunk.size())
            hash.addData(chunk);
        const QByteArray manifest =
            QJsonDocument(QJsonObject{{"version", "99.0.0"},
                                      {"buildNumber", 1},
                                      {"sha256", QString::fromLatin1(hash.result().toHex())},
                                      {"downloadUrl", host.base() + "/big"}})
                .toJson(QJsonDocument::Compact);
        host.scripts.insert(kManifest, [&](QTcpSocket *s) { s->write(okJson(manifest)); });
        host.scripts.insert(QStringLiteral("/big"), [&](QTcpSocket *s) {
            s->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(kTotal) + "\r\n\r\n");
            // Written as the client takes it, so the server's own buffer stays small too.
            auto sent = std::make_shared<qint64>(0);
            // Host and updater share one process, so bytes queued by the server would count as the
            // client's growth. Writing stops once 1 MiB is waiting, which keeps the queue below
            // 1.25 MiB.
            const auto feed = [s, sent, chunk, kTotal] {
                while (*sent < kTotal && s->bytesToWrite() < 4 * chunk.size()) {
                    s->write(chunk);
                    *sent += chunk.size();
                }
            };
            // Each time the socket passes bytes on, the queue is topped up again until the whole
            // total has been written.
            connect(s, &QTcpSocket::bytesWritten, s, feed);
            feed();
        });
        UpdaterController updater;
        updater.setRunningVersion(QStringLiteral("68.4.9"), QStringLiteral("17"));
        // One byte above the real size, so the cap does not interfere with this download.
        updater.setMaxInstallerBytes(kTotal + 1);
        QStringList launched;
        updater.setLauncher([&](const QString &path) {
            launched << path;
            return true;
        });
        QFile::remove(UpdaterController::installerPath());
        // Taken after the chunk and the checksum exist, so their memory belongs to the baseline
        // and not to the growth.
        const long before = residentKiB();
        long peak = before;
        QTimer sampler;
        // The sampler runs in the same event loop as the transfer, so it sees memory between
        // events, about every 20 ms while the waits below run.
        connect(&sampler, &QTimer::timeout, this, [&] { peak = std::max(peak, residentKiB()); });
        sampler.start(20);
        updater.checkForUpdate(true);
        QTRY_VERIFY_WITH_TIMEOUT(updateDialogOpen(), 5000);
        updater.pressDownload();
        QTRY_COMPARE_WITH_TIMEOUT(launched.size(), 1, 60000);
        sampler.stop();
        QCOMPARE(QFileInfo(launched.constFirst()).size(), kTotal);
        // The limit of 65536 KiB is 64 MiB, a quarter of the installer. Holding the whole download
        // in memory would overshoot it about four times, while ordinary buffers fit.
        QVERIFY2(peak - before < 64 * 1024, qPrintable(QStringLiteral("grew by %1 KiB").arg(peak - before)));
        QFile::remove(UpdaterController::installerPath());
        closeAllOverlays();
    }

    // The installer goes into a folder of its own under a fixed name, never one from an address.
    void installerPlace() {
        // The slash makes the folder a whole path component; without it a sibling folder whose
        // name merely begins the same would pass.
        QVERIFY(UpdaterController::installerPath().startsWith(UpdaterController::downloadFolder() +
                                                              QLatin1Char('/')));
        QVERIFY(UpdaterController::downloadFolder().startsWith(
            QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)));
    }
};

// Runs with a core application and no GUI. That gives the sockets and timers their event loop, and
// the dialog checks read overlay entries, so no window is needed.
QTEST_GUILESS_MAIN(TestUpdater)
#include "tst_updater.moc"
