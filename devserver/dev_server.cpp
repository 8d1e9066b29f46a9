/*
 * Answers HTTP requests on the local machine in place of a backend, an identity service, an avatar
 * service, an update host and an image host. The constructor opens the store, fills it if asked
 * and registers the routes; listen() then opens the port, which the update manifest needs for its
 * download address. A request passes from handle() to dispatch(), which finds the route, applies
 * the switches set by the /dev calls, checks the token and runs the handler, and handle() writes
 * the reply. Bodies for the broker collect in the store's outbox and leave after the handler has
 * succeeded. The /dev calls steer later requests through shared members: the update offer, the
 * armed renewal, the injected failures and the demo timer.
 */
#include "dev_server.h"

#include "avatar.h"
#include "broker_publisher.h"
#include "pictures.h"
#include "seed.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUuid>

#include <cstdio>
#include <memory>

#include <openssl/evp.h>

using Method = QHttpServerRequest::Method;

// The version is part of the installer text, so offers of two different versions also differ in
// their SHA-256. The other fields keep the defaults of their declaration.
DevServer::UpdateOffer DevServer::UpdateOffer::offering(const QString &version) {
    UpdateOffer offer;
    offer.version = version;
    offer.installer =
        QStringLiteral("OVU Notification Services %1 - development stand-in for the Windows installer\n")
            .arg(version)
            .toUtf8();
    return offer;
}

// Answers an empty string on success and a message for the user otherwise. The fields are filled
// before the required ones are checked, so after a message the settings may hold part of the file.
QString DevServer::Settings::load(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read %1").arg(path);
    QJsonParseError error{};
    // A parse error or a root that is not an object gives an empty object here. The first is
    // reported just below, the second shows up as the first required setting being absent.
    const QJsonObject root = QJsonDocument::fromJson(file.readAll(), &error).object();
    if (error.error != QJsonParseError::NoError)
        return QStringLiteral("%1 is not JSON: %2").arg(path, error.errorString());
    // A missing section, a missing key and a value that is not a string all come out as an empty
    // string, so the checks below need to test for emptiness alone.
    const auto text = [&root](const char *section, const char *key) {
        return root.value(QLatin1String(section)).toObject().value(QLatin1String(key)).toString();
    };
    // The broker section is optional: without a URL the constructor makes no publisher.
    broker.url = QUrl(text("broker", "url"));
    broker.login = text("broker", "login");
    broker.passcode = text("broker", "passcode");
    broker.virtualHost = text("broker", "virtualHost");
    mophClientId = text("moph", "clientId");
    mophClientSecret = text("moph", "clientSecret");
    providerClientId = text("providerId", "clientId");
    providerSecretKey = text("providerId", "secretKey");
    // An absent redirectUri leaves the default in place instead of clearing it.
    if (const QString uri = text("signIn", "redirectUri"); !uri.isEmpty())
        redirectUri = uri;
    // The first empty setting in this order is the one reported, so a file lacking several is
    // completed one message at a time.
    for (const auto &[name, value] :
         {std::pair{"moph.clientId", mophClientId}, std::pair{"moph.clientSecret", mophClientSecret},
          std::pair{"providerId.clientId", providerClientId},
          std::pair{"providerId.secretKey", providerSecretKey}})
        if (value.isEmpty())
            return QStringLiteral("%1 lacks the setting %2").arg(path, QLatin1String(name));
    return {};
}

namespace {

/// The update host's Ed25519 key: kept beside a database file (one per run folder), made anew for a
/// database in memory.
QByteArray loadOrMakeSigningKey(const QString &databasePath) {
    // A database in memory has no folder to keep a key in, so its key lasts as long as the process
    // and clients need the new public key after each start.
    const bool onDisk = databasePath != QLatin1String(":memory:");
    const QString keyPath =
        onDisk ? QFileInfo(databasePath).dir().filePath(QStringLiteral("update-signing.key")) : QString();
    if (onDisk) {
        QFile file(keyPath);
        if (file.open(QIODevice::ReadOnly)) {
            // The file holds base64 text: 32 key bytes make 44 characters. Content that does not
            // decode to exactly 32 bytes is passed over, and the fresh key made below is written
            // in its place.
            const QByteArray key = QByteArray::fromBase64(file.readAll().trimmed());
            if (key.size() == 32)
                return key;
        }
    }
    EVP_PKEY *pkey = nullptr;
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    QByteArray raw(32, '\0');
    size_t length = size_t(raw.size());
    // Each step needs the result of the one before, and && stops at the first failure. OpenSSL
    // reports success as 1 and some failures as negative numbers, hence the comparison with 1
    // rather than a plain truth test.
    const bool made =
        ctx && EVP_PKEY_keygen_init(ctx) == 1 && EVP_PKEY_keygen(ctx, &pkey) == 1 &&
        EVP_PKEY_get_raw_private_key(pkey, reinterpret_cast<unsigned char *>(raw.data()), &length) == 1;
    // Both free functions accept null, so this clean-up serves the failed chain as well as the
    // complete one.
    EVP_PKEY_free(pkey);
    EVP_PKEY_CTX_free(ctx);
    // An empty key does not stop the server: sign() and updatePublicKey() then answer empty byte
    // arrays.
    if (!made)
        return {};
    if (onDisk) {
        QFile file(keyPath);
        if (file.open(QIODevice::WriteOnly)) {
            // The permissions are narrowed while the file is still empty, so the private key is
            // not written into a file that others may read. If the file cannot be opened, the key
            // still serves this process.
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            file.write(raw.toBase64());
        }
    }
    return raw;
}

// Answers the raw 64-byte Ed25519 signature, or an empty array when the key is unusable or OpenSSL
// fails. The same key and data give the same signature each time.
QByteArray sign(const QByteArray &privateKey, const QByteArray &data) {
    EVP_PKEY *key = EVP_PKEY_new_raw_private_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char *>(privateKey.constData()),
        size_t(privateKey.size()));
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    QByteArray signature(64, '\0');
    size_t length = size_t(signature.size());
    // The digest argument stays null because Ed25519 hashes the message itself; OpenSSL refuses a
    // digest named here. For the same reason the data goes in with one call instead of in pieces.
    const bool ok =
        key && ctx && EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key) == 1 &&
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char *>(signature.data()), &length,
                       reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size())) == 1;
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    return ok ? signature : QByteArray();
}

} // namespace

// Derives the public half from the stored private key on each call, so the two cannot drift apart.
// The answer is base64, 44 characters for 32 bytes, or empty when there is no usable key.
QByteArray DevServer::updatePublicKey() const {
    EVP_PKEY *key = EVP_PKEY_new_raw_private_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char *>(m_updateKey.constData()),
        size_t(m_updateKey.size()));
    QByteArray raw(32, '\0');
    size_t length = size_t(raw.size());
    const bool ok =
        key && EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char *>(raw.data()), &length) == 1;
    EVP_PKEY_free(key);
    return ok ? raw.toBase64() : QByteArray();
}

// The store reads its path from m_settings, not from the parameter, which has been moved from by
// then. Members are initialized in the order of their declaration, so m_settings has to stay
// declared ahead of m_store.
DevServer::DevServer(Settings settings)
    : m_settings(std::move(settings))
    , m_store(std::make_unique<BackendStore>(m_settings.databasePath))
    , m_offer(UpdateOffer::offering(QStringLiteral(OVU_VERSION))) {
    m_updateKey = loadOrMakeSigningKey(m_settings.databasePath);
    // Only an empty store is seeded, so a restart on an existing database file keeps what is in
    // it.
    if (m_settings.seed && m_store->isEmpty())
        seed::fill(*m_store);
    if (m_settings.broker.url.isValid() && !m_settings.broker.url.isEmpty())
        m_publisher = std::make_unique<BrokerPublisher>(m_settings.broker);
    addBackendRoutes();
    addIdentityRoutes();
    addAvatarRoutes();
    addUpdateRoutes();
    addImageRoutes();
    addDevRoutes();
    // No route is registered on m_server itself here, so its handler for unmatched requests
    // receives them all and m_routes alone decides. That keeps failure injection, token checks and
    // logging in one place.
    m_server.setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        handle(request, std::move(responder));
    });
    // This connects the timer without starting it; notices begin once setDemoInterval() gets a
    // positive number.
    m_demoTimer.callOnTimeout([this] { postDemoNotice(); });
}

DevServer::DevServer()
    : DevServer(Settings()) {}

DevServer::~DevServer() = default;

// Binds to the loopback address only. With port 0 the system picks a free port, and the number
// kept in m_port is the one really in use, which manifestBytes() puts into the download address.
quint16 DevServer::listen(quint16 port) {
    m_port = m_server.listen(QHostAddress::LocalHost, port);
    return m_port;
}

// The pattern is a regular expression anchored at both ends, so a literal dot must be escaped and
// a longer path does not match. Routes are tried in the order they were added.
void DevServer::on(Method method, const QString &pattern, bool needsToken, Handler handler) {
    m_routes.append({method, QRegularExpression(QLatin1Char('^') + pattern + QLatin1Char('$')), needsToken,
                     std::move(handler)});
}

void DevServer::handle(const QHttpServerRequest &request, QHttpServerResponder &&responder) {
    const Reply reply = dispatch(request);
    // The path only: queries may carry states and ids, and headers carry tokens.
    std::printf("ovu-devserver: %s %s -> %d\n",
                QMetaEnum::fromType<Method>().valueToKey(int(request.method())),
                qPrintable(request.url().path()), reply.status);
    std::fflush(stdout);
    responder.writeStatusLine(QHttpServerResponder::StatusCode(reply.status));
    responder.writeHeader("Content-Type", reply.contentType);
    // The full size is announced even for the deliveries below that send less or send late; that
    // is how a client can tell that its download is incomplete.
    responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    for (const auto &[name, value] : reply.headers)
        responder.writeHeader(name, value);
    if (reply.delivery == QLatin1String("whole")) {
        responder.writeBody(reply.body);
        return;
    }
    // The misbehaving deliveries of the update host: the socket is written directly.
    QPointer<QTcpSocket> socket = responder.socket();
    // Sends the first half, 50 bytes of 101 for example, and breaks the connection 100 ms later.
    // The flush and the pause let that half go out, since abort() discards what is still buffered.
    if (reply.delivery == QLatin1String("cut")) {
        responder.writeBody(reply.body.left(reply.body.size() / 2));
        socket->flush();
        QTimer::singleShot(100, socket, [socket] {
            if (socket)
                socket->abort();
        });
    } else if (reply.delivery == QLatin1String("slow")) {
        // An empty body closes the header block, after which the timer can write raw body bytes to
        // the socket.
        responder.writeBody(QByteArray());
        // The position is shared because it must outlive this function: the timer goes on calling
        // the lambda after handle() has returned.
        auto sent = std::make_shared<qsizetype>(0);
        // The socket owns the timer and is the connection's context, so a client that disconnects
        // ends the sending too.
        auto *timer = new QTimer(socket);
        QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, sent, body = reply.body] {
            // At most 64 KiB leave every 100 ms. A body of 200000 bytes takes four ticks: three of
            // 65536 bytes and a last one of 3392, after which the timer stops.
            const QByteArray chunk = body.mid(*sent, 64 * 1024);
            socket->write(chunk);
            *sent += chunk.size();
            if (*sent >= body.size())
                timer->stop();
        });
        timer->start(100);
    } else {
        responder.writeBody(QByteArray()); // "stall": the headers, then nothing
    }
}

// Turns a request into a reply without writing anything to the socket. The order of checks
// matters: path, method, injected failure, body size, token, renewal, handler. Exceptions derived
// from std::exception and refusals thrown as ApiError become replies here.
Reply DevServer::dispatch(const QHttpServerRequest &request) {
    const QString path = request.url().path();
    // Tells the two refusals at the end apart: 405 when some route has the path but not the
    // method, 404 when none has the path.
    bool pathKnown = false;
    for (const Route &route : std::as_const(m_routes)) {
        QRegularExpressionMatch match = route.pattern.match(path);
        if (!match.hasMatch())
            continue;
        pathKnown = true;
        if (route.method != request.method())
            continue;
        // Looked up before the token check and the handler, so an injected failure strikes
        // signed-out callers too and changes no data. With a count of 2, two requests fail and the
        // entry is erased at the second; the third is served. A request with the wrong method does
        // not use up the count.
        if (auto failure = m_failures.find(path); failure != m_failures.end()) {
            // The status is copied first because erasing the entry invalidates the iterator.
            const int status = failure->status;
            if (--failure->count <= 0)
                m_failures.erase(failure);
            return Reply::error(status, QStringLiteral("failure asked for by /dev/fail-next"));
        }
        if (request.body().size() > kMaxBodyBytes)
            return Reply::error(413, QStringLiteral("the body is larger than %1 bytes").arg(kMaxBodyBytes));
        RequestContext context(request, match);
        try {
            if (route.needsToken) {
                const QByteArray header = request.value("Authorization");
                // "Bearer " is seven characters long, so a header of that size carries no token.
                if (!header.startsWith("Bearer ") || header.size() <= 7)
                    return Reply::error(401, QStringLiteral("missing bearer token"));
                // The caller is set just for routes that need a token; handlers of the others must
                // not count on it.
                context.caller = m_store->sessionUser(QString::fromLatin1(header.mid(7)));
                if (!context.caller)
                    return Reply::error(401, QStringLiteral("the bearer token is unknown or expired"));
                // Reached after the token has been accepted, so a request with a missing or
                // expired token leaves the renewal armed for a later one.
                if (m_refreshArmed) {
                    // A renewal answer carries the new token and performs nothing: the client sends
                    // the same request again with the new token, and that one is performed, once.
                    m_refreshArmed = false;
                    const QJsonObject renewal{
                        {QStringLiteral("refreshToken"), m_store->issueSessionToken(*context.caller)}};
                    return Reply::json(QJsonObject{{QStringLiteral("data"), renewal}}, 200);
                }
            }
            Reply reply = route.handler(context);
            // Published after the handler has returned, when its changes are committed. Sending
            // earlier could tell clients of a change that is then refused.
            publishOutbox();
            return reply;
        } catch (const ApiError &e) {
            // Bodies left by a refused request must go, or the next successful request would
            // publish them as its own.
            m_store->clearOutbox();
            return Reply::error(e.status, e.message);
        } catch (const std::exception &e) {
            m_store->clearOutbox();
            // The detail goes to the server's error output; the client gets a general message.
            std::fprintf(stderr, "ovu-devserver: %s %s failed: %s\n",
                         QMetaEnum::fromType<Method>().valueToKey(int(request.method())), qPrintable(path),
                         e.what());
            return Reply::error(500, QStringLiteral("internal error"));
        }
    }
    if (pathKnown)
        return Reply::error(405, QStringLiteral("method not allowed on %1").arg(path));
    return Reply::error(404, QStringLiteral("no such path: %1").arg(path));
}

void DevServer::publishOutbox() {
    // The outbox is taken before the test for a publisher, so that it does not grow without end
    // when no broker is configured.
    const QList<Publication> outbox = m_store->takeOutbox();
    if (!m_publisher)
        return;
    for (const Publication &p : outbox)
        m_publisher->publish(p.topic, p.body);
}

Reply DevServer::backendReply(RequestContext &, const ApiAnswer &answer) {
    return Reply::from(answer);
}

// Avatars, update host and pictures -------------------------------------------------------------

void DevServer::addAvatarRoutes() {
    on(Method::Get, QStringLiteral("/avatar/9\\.x/([^/]+)/svg"), false, [](RequestContext &c) {
        const QString seed = c.queryText(QStringLiteral("seed"));
        // A missing or non-numeric radius becomes 0.
        const int radius = c.queryText(QStringLiteral("radius")).toInt();
        const QByteArray picture = avatar::svg(c.capture(1), seed, radius);
        if (picture.isEmpty())
            return Reply::error(404, QStringLiteral("unknown avatar style"));
        return Reply{200, "image/svg+xml", picture, {}};
    });
}

// The manifest route and the signature route each call this, and the signature holds only if both
// calls give the same bytes. Do not add a value that changes from call to call, such as the time
// of day.
QByteArray DevServer::manifestBytes() const {
    const QJsonArray changes{
        QJsonObject{{QStringLiteral("type"), QStringLiteral("ปรับปรุง")},
                    {QStringLiteral("message"), QStringLiteral("แจ้งเตือนข่าวสารเร็วขึ้น")}},
        QJsonObject{{QStringLiteral("type"), QStringLiteral("แก้ไข")},
                    {QStringLiteral("message"), QStringLiteral("แก้ไขการแสดงผลภาษาไทย")}},
    };
    QJsonObject manifest{
        {QStringLiteral("version"), m_offer.version},
        {QStringLiteral("date"), QDate::currentDate().toString(Qt::ISODate)},
        {QStringLiteral("downloadUrl"),
         m_offer.downloadUrl.isEmpty()
             ? QStringLiteral("http://127.0.0.1:%1/notify/ovu-notification-services-setup.exe").arg(m_port)
             : m_offer.downloadUrl},
        {QStringLiteral("changes"), changes},
    };
    if (m_offer.buildNumber)
        manifest.insert(QStringLiteral("buildNumber"), *m_offer.buildNumber);
    // "wrong" swaps in the digest of other bytes, which still has the right form of 64 hex digits,
    // so just a comparison with the download reveals it. "missing" leaves the field out.
    QByteArray sha256 = QCryptographicHash::hash(m_offer.installer, QCryptographicHash::Sha256).toHex();
    if (m_offer.sha256 == QLatin1String("wrong"))
        sha256 = QCryptographicHash::hash("something else", QCryptographicHash::Sha256).toHex();
    if (m_offer.sha256 != QLatin1String("missing"))
        manifest.insert(QStringLiteral("sha256"), QString::fromLatin1(sha256));
    // The signature route signs this page as well, so with a good signature the client gets past
    // verification and fails at parsing.
    if (m_offer.manifest == QLatin1String("not-json"))
        return "<html>the update host is being maintained</html>";
    return QJsonDocument(manifest).toJson(QJsonDocument::Compact);
}

void DevServer::addUpdateRoutes() {
    on(Method::Get, QStringLiteral("/notify/ovu-notification-services-version\\.json"), false,
       [this](RequestContext &) {
           return Reply{200, "application/json", manifestBytes(), {}};
       });
    // The manifest's Ed25519 signature, in base64 (the public key is printed at start-up).
    on(Method::Get, QStringLiteral("/notify/ovu-notification-services-version\\.json\\.sig"), false,
       [this](RequestContext &) {
           // A "bad" signature is a genuine one over other bytes: its length and encoding are
           // right and only the verification fails.
           const QByteArray signed_ =
               m_offer.signature == QLatin1String("bad") ? QByteArray("another manifest") : manifestBytes();
           return Reply{200, "text/plain", sign(m_updateKey, signed_).toBase64(), {}};
       });
    on(Method::Get, QStringLiteral("/notify/ovu-notification-services-setup\\.exe"), false,
       [this](RequestContext &) {
           Reply reply{200, "application/octet-stream", m_offer.installer, {}};
           // handle() reads this field to choose how the body is sent.
           reply.delivery = m_offer.delivery;
           return reply;
       });
    // What the update host offers and how it misbehaves, for tests of the client's update path.
    on(Method::Post, QStringLiteral("/dev/update"), false, [this](RequestContext &c) {
        // Starts from a fresh offer, not from the current one, so a field left out of the call
        // returns to its default. m_offer is replaced after all choices have been accepted; a
        // refused call leaves the old offer standing.
        UpdateOffer offer = UpdateOffer::offering(c.bodyText(QStringLiteral("version")));
        offer.buildNumber = c.optionalBodyInteger(QStringLiteral("buildNumber"));
        const qint64 size = c.optionalBodyInteger(QStringLiteral("installerBytes")).value_or(0);
        // Pads the installer by doubling until it has exactly the size asked for: 100 bytes grow
        // to 200, then by 150 to reach 350. A size below that of the text changes nothing.
        if (size > 0) {
            QByteArray body = offer.installer;
            while (body.size() < size)
                body += body.left(qMin<qint64>(body.size(), size - body.size()));
            offer.installer = body;
        }
        // An absent value takes the fallback, while an unknown one is refused, so that a misspelt
        // test setting does not pass unnoticed.
        const auto choice = [&](const char *key, const QString &fallback, const QStringList &allowed) {
            const QString value = c.optionalBodyText(QLatin1String(key));
            if (value.isEmpty())
                return fallback;
            if (!allowed.contains(value))
                throw ApiError{400, QStringLiteral("%1 must be one of %2")
                                        .arg(QLatin1String(key), allowed.join(QStringLiteral(", ")))};
            return value;
        };
        offer.sha256 = choice("sha256", offer.sha256,
                              {QStringLiteral("ok"), QStringLiteral("wrong"), QStringLiteral("missing")});
        offer.manifest =
            choice("manifest", offer.manifest, {QStringLiteral("json"), QStringLiteral("not-json")});
        offer.signature = choice("signature", offer.signature, {QStringLiteral("ok"), QStringLiteral("bad")});
        offer.delivery = choice("delivery", offer.delivery,
                                {QStringLiteral("whole"), QStringLiteral("cut"), QStringLiteral("slow"),
                                 QStringLiteral("stall")});
        offer.downloadUrl = c.optionalBodyText(QStringLiteral("downloadUrl"));
        m_offer = offer;
        // Answers the true digest of the installer, even when the manifest is set to carry a wrong
        // one or none.
        return Reply::json(QJsonObject{
            {QStringLiteral("data"),
             QJsonObject{
                 {QStringLiteral("sha256"),
                  QString::fromLatin1(
                      QCryptographicHash::hash(m_offer.installer, QCryptographicHash::Sha256).toHex())}}}});
    });
}

void DevServer::addImageRoutes() {
    // The public animation host's stand-in: the sign-out page's animation (one of our own).
    on(Method::Get, QStringLiteral("/animations/sign-out\\.json"), false, [](RequestContext &) {
        QFile file(QStringLiteral(":/assets/lotties/sign_out.json"));
        if (!file.open(QIODevice::ReadOnly))
            return Reply::error(404, QStringLiteral("no animation"));
        return Reply{200, "application/json", file.readAll(), {}};
    });
    on(Method::Get, QStringLiteral("/api/v1/upload-images/([A-Za-z0-9._-]+)"), false, [](RequestContext &c) {
        const QByteArray png = pictures::png(c.capture(1));
        if (png.isEmpty())
            return Reply::error(404, QStringLiteral("no picture %1").arg(c.capture(1)));
        return Reply{200, "image/png", png, {}};
    });
}

// Calls for tests and demos ---------------------------------------------------------------------

void DevServer::addDevRoutes() {
    // The Provider ID itself is not listed, just whether there is one. A profile without
    // organizations counts as 0.
    on(Method::Get, QStringLiteral("/dev/people"), false, [this](RequestContext &) {
        QJsonArray people;
        for (const Person &p : m_store->listedPeople())
            people.append(QJsonObject{
                {QStringLiteral("userId"), p.userId},
                {QStringLiteral("accountId"), p.accountId},
                {QStringLiteral("nameTh"), p.nameTh},
                {QStringLiteral("nameEn"), p.nameEn},
                {QStringLiteral("hasProviderId"), !p.providerId.isEmpty()},
                {QStringLiteral("organizations"),
                 p.profile.value(QStringLiteral("organization")).toArray().size()},
                {QStringLiteral("note"), p.note},
            });
        return Reply::json(QJsonObject{{QStringLiteral("data"), people},
                                       {QStringLiteral("demoAccount"), seed::demoAccount()}});
    });
    on(Method::Get, QStringLiteral("/dev/summary"), false, [this](RequestContext &) {
        return Reply::json(QJsonObject{{QStringLiteral("data"), m_store->summary()}});
    });
    on(Method::Get, QStringLiteral("/dev/digest"), false, [this](RequestContext &) {
        return Reply::json(QJsonObject{
            {QStringLiteral("data"), QJsonObject{{QStringLiteral("digest"), m_store->digest()}}}});
    });
    // A session for a person without the identity round trip: the user record of a sign-in answer.
    on(Method::Post, QStringLiteral("/dev/sessions"), false, [this](RequestContext &c) {
        const qint64 userId = c.bodyInteger(QStringLiteral("userId"));
        // Checked first so that an unknown id gets a 404 and no session token is issued for it.
        if (!m_store->personById(userId))
            throw ApiError{404, QStringLiteral("no user %1").arg(userId)};
        return Reply::json(QJsonObject{{QStringLiteral("data"), m_store->sessionUser(userId)}}, 201);
    });
    // A notice as someone (the channel's creator unless "sender" says otherwise).
    on(Method::Post, QStringLiteral("/dev/notices"), false, [this](RequestContext &c) {
        BackendStore::NewNotice notice;
        notice.channelId = c.bodyInteger(QStringLiteral("channelId"));
        notice.content = c.bodyText(QStringLiteral("content"));
        notice.title = c.optionalBodyText(QStringLiteral("title"));
        notice.imagePath = c.optionalBodyText(QStringLiteral("imagePath"));
        // A sender given in the call is passed on as it is, and postNotice() decides about it.
        // Without one, an unknown or closed channel has no creator and ends in the 404 here.
        std::optional<qint64> sender = c.optionalBodyInteger(QStringLiteral("sender"));
        if (!sender) {
            sender = m_store->createrOf(notice.channelId);
            if (!sender)
                throw ApiError{404, QStringLiteral("no channel %1").arg(notice.channelId)};
        }
        notice.sender = *sender;
        return Reply::from(m_store->postNotice(*sender, notice));
    });
    // Any alert envelope, as the backend would send it.
    on(Method::Post, QStringLiteral("/dev/alerts"), false, [this](RequestContext &c) {
        const QString alertType = c.bodyText(QStringLiteral("alertType"));
        const QJsonValue data = c.body().value(QStringLiteral("data"));
        if (!data.isObject())
            throw ApiError{400, QStringLiteral("data must be an object")};
        // The envelope goes straight to the publisher, past the store and its outbox: nothing is
        // saved, and the fields inside data are not checked against the alert type.
        const QJsonObject envelope{
            {QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
            {QStringLiteral("alertType"), alertType},
            {QStringLiteral("createdAt"), BackendStore::isoUtc(BackendStore::nowMs())},
            {QStringLiteral("data"), data},
        };
        if (m_publisher)
            m_publisher->publish(QStringLiteral("topic/alert-notification"), envelope);
        return Reply::json(QJsonObject{{QStringLiteral("data"), envelope}}, 201);
    });
    on(Method::Post, QStringLiteral("/dev/refresh-token"), false, [this](RequestContext &) {
        // The next request with a valid token on a route that needs one gets the renewal answer.
        // The /dev routes ask for no token and so do not use it up; arming twice before that still
        // gives one renewal.
        m_refreshArmed = true;
        return Reply::json(
            QJsonObject{{QStringLiteral("data"), QJsonObject{{QStringLiteral("armed"), true}}}});
    });
    on(Method::Post, QStringLiteral("/dev/fail-next"), false, [this](RequestContext &c) {
        const QString path = c.bodyText(QStringLiteral("path"));
        const qint64 status = c.bodyInteger(QStringLiteral("status"));
        const qint64 count = c.optionalBodyInteger(QStringLiteral("count")).value_or(1);
        // Paths under /dev/ are excluded so that the calls controlling the server keep working.
        // The path is compared exactly and without the query; one that matches no route stays a
        // 404.
        if (!path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1String("/dev/")))
            throw ApiError{400, QStringLiteral("path must start with / and lie outside /dev/")};
        if (status < 400 || status > 599 || count < 1)
            throw ApiError{400, QStringLiteral("status must be from 400 to 599 and count 1 or more")};
        m_failures.insert(path, InjectedFailure{int(status), int(count)});
        return Reply::json(
            QJsonObject{{QStringLiteral("data"), QJsonObject{{QStringLiteral("path"), path}}}});
    });
    on(Method::Post, QStringLiteral("/dev/demo"), false, [this](RequestContext &c) {
        const qint64 seconds = c.bodyInteger(QStringLiteral("intervalSeconds"));
        if (seconds < 0 || seconds > 3600)
            throw ApiError{400, QStringLiteral("intervalSeconds must be from 0 (off) to 3600")};
        setDemoInterval(int(seconds));
        return Reply::json(
            QJsonObject{{QStringLiteral("data"), QJsonObject{{QStringLiteral("intervalSeconds"), seconds}}}});
    });
}

void DevServer::setDemoInterval(int seconds) {
    if (seconds <= 0) {
        m_demoTimer.stop();
        return;
    }
    // Starting a running timer restarts it with the new interval, and the first notice comes after
    // one full interval. Stopping does not reset m_demoCount, so the rotation resumes where it
    // was.
    m_demoTimer.start(seconds * 1000);
}

void DevServer::postDemoNotice() {
    // Notices for the demo person: channels he follows but did not create, one after the other.
    const std::optional<Person> demo = m_store->personByAccount(seed::demoAccount());
    if (!demo)
        return;
    QList<BackendStore::ChannelInfo> targets;
    for (const auto &channel : m_store->channels())
        if (channel.creater != demo->userId && channel.followers.contains(demo->userId))
            targets.append(channel);
    if (targets.isEmpty())
        return;
    // With three targets the counts 0, 1, 2, 3 pick the first, second, third and again the first.
    // The list is rebuilt on each tick, so newly followed channels join the rotation.
    const auto &channel = targets.at(m_demoCount % targets.size());
    BackendStore::NewNotice notice;
    notice.channelId = channel.channelId;
    notice.sender = channel.creater;
    notice.content = seed::demoNotice(m_demoCount * 7 + 3);
    // Advanced before the attempt, so a channel that refuses its notice does not hold up the
    // others on the next tick.
    ++m_demoCount;
    try {
        (void)m_store->postNotice(channel.creater, notice);
        // The timer does not go through dispatch(), so publishing and clearing the outbox have to
        // be done here. Exceptions are caught for the same reason: they must not escape into Qt's
        // event loop.
        publishOutbox();
    } catch (const ApiError &e) {
        m_store->clearOutbox();
        std::fprintf(stderr, "ovu-devserver: demo notice refused: %s\n", qPrintable(e.message));
    } catch (const sql::Error &e) {
        m_store->clearOutbox();
        std::fprintf(stderr, "ovu-devserver: demo notice failed: %s\n", e.what());
    }
}
