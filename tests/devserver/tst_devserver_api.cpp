// The reference backend driven over HTTP as the client drives it, with the real broker listening.
#include "../common/dev_backend.h"

#include <QJsonArray>
#include <QTest>
#include <QUrlQuery>

namespace {

// Seed people (user ids in the order of the demo data).
constexpr qint64 kKanlaya = 1;   // creates the hospital announcements channel
// signInThroughTheIdentityStandIns expects the identity account moph-0002 to end up as this user
// id, so the number and that account must stay paired in the demo data.
constexpr qint64 kThanakorn = 2; // the demo person
// The join tests need this person and kAnucha outside the dengue channel at the start, because
// both ask to join it.
constexpr qint64 kSudarat = 3;
constexpr qint64 kAnucha = 4;
// The approval test sends one and the same approval twice: with kAnucha's token it must give 403,
// with this person's token 201.
constexpr qint64 kWeerapong = 6; // creates the dengue channel (needs approval)
constexpr qint64 kMalai = 7;     // creates the training channel

// Requests, approvals, refusals, invitations and closings arrive on this one topic whatever the
// channel, so a test has to tell them apart by alertType and clear the listener between steps.
const QString kAlerts = QStringLiteral("topic/alert-notification");
const QString kCounts = QStringLiteral("topic/subscribe-count");

// A reply whose "data" is missing or is not an object gives an empty object, so a failed call
// shows up as a failed comparison on its fields and not as a crash.
QJsonObject data(const DevBackend::Raw &r) {
    return r.json.value(QStringLiteral("data")).toObject();
}
// The same for replies whose "data" is an array: anything else reads as an empty list.
QJsonArray list(const DevBackend::Raw &r) {
    return r.json.value(QStringLiteral("data")).toArray();
}

} // namespace

// Qt Test runs the slots in the order they are declared, and they share one backend with one
// database. What a slot posts, joins or closes is still there for the next ones: the exact seed
// counts must be checked before anything is created, and the restart comes last so that it covers
// the data the others wrote.
class TestDevServerApi : public QObject {
    Q_OBJECT
    DevBackend m_backend;
    // Empty until initTestCase fills it. The tests that listen dereference it without asking, so
    // they depend on that slot having succeeded.
    std::optional<TestBroker> m_broker;
    // Session tokens by user id, kept for the whole run. A renewed token is not stored here, so
    // the feed test, which runs after the renewal test, still signs in with the earlier token and
    // needs it to be accepted.
    QHash<qint64, QString> m_tokens;

    // Opens a session at the first request for a user and hands out the same token afterwards.
    QString token(qint64 userId) {
        if (!m_tokens.contains(userId))
            m_tokens.insert(userId, m_backend.session(userId));
        // The key is present by now, either from an earlier call or from the insert above.
        return m_tokens.value(userId);
    }
    /// The channel named @p name as @p userId's directory shows it.
    QJsonObject channelNamed(qint64 userId, const QString &name) {
        // The lookup uses the person's own token because what the directory shows depends on who
        // asks. Tests read an empty object as "this person does not see the channel".
        return m_backend.channelNamed(userId, name, token(userId));
    }
    /// @p userId's followed channel @p channelId of @p type, as "/subscribes" lists it.
    QJsonObject followed(qint64 userId, int type, qint64 channelId) {
        // One page of 100 is read and no further one, so a person following more than 100 channels
        // of a type could have a followed channel reported as absent. A page size of 1000 is
        // refused with 400.
        const auto r = m_backend.get(
            QStringLiteral("/subscribes?googleUserId=%1&channelTypeId=%2&page=1&pageSize=100&search=")
                .arg(userId)
                .arg(type),
            token(userId));
        // A refused request gives an empty list here and so looks the same as a channel that is
        // not followed.
        for (const QJsonValue &v : list(r))
            if (v[QStringLiteral("channelId")].toInteger() == channelId)
                return v.toObject();
        return {};
    }

private Q_SLOTS:
    // Runs once before the other slots. The broker is found first, then the backend is started,
    // then its broker side is awaited.
    void initTestCase() {
        m_broker = TestBroker::fromEnvironment();
        if (!m_broker)
            OVU_PEER_MISSING("needs the RabbitMQ that ./test starts (OVU_TEST_STOMP_URL)");
        QVERIFY(m_backend.start());
        // Started is not enough: later tests make an HTTP call and expect a broker message from
        // it, which needs the backend's connection to be up.
        QVERIFY(m_backend.waitForBroker());
    }

    // Has to stay ahead of the slots that post notices, create a channel and close one, since it
    // compares exact totals.
    void seedDataIsThere() {
        const QJsonObject s = data(m_backend.dev("GET", QStringLiteral("/dev/summary")));
        // Lower bounds where the tests need enough people and facilities; the channel and notice
        // totals below are exact.
        QVERIFY(s[QStringLiteral("hospitals")].toInt() >= 4);
        QVERIFY(s[QStringLiteral("people")].toInt() >= 8);
        QCOMPARE(s[QStringLiteral("channels")].toInt(), 12);
        QVERIFY(s[QStringLiteral("publicChannels")].toInt() > 0 &&
                s[QStringLiteral("internalChannels")].toInt() > 0);
        QVERIFY(s[QStringLiteral("approvalChannels")].toInt() > 0);
        // One notice posted earlier would make this 501.
        QCOMPARE(s[QStringLiteral("notices")].toInt(), 500);
        QVERIFY(s[QStringLiteral("pictureNotices")].toInt() > 0);
        // Every picture a notice names is served from the image address.
        const auto page = m_backend.get(
            QStringLiteral("/messages?userId=%1&channelId=1&page=1&pageSize=100&search=").arg(kThanakorn),
            token(kThanakorn));
        QCOMPARE(page.status, 200);
        const auto picture =
            m_backend.raw("GET", m_backend.api() + QStringLiteral("/upload-images/ward-beds.png"));
        QCOMPARE(picture.status, 200);
        // A PNG file begins with the byte 0x89 followed by the letters PNG, so this tells image
        // bytes from an error text. The hex escape ends at the P, which is not a hex digit.
        QVERIFY(picture.body.startsWith("\x89PNG"));
    }

    // Follows the sign-in from end to end, each step feeding the next: page, code, MOPH token,
    // provider token, staff profile, then the backend's own jwt. The steps cannot be reordered,
    // because each needs a value from the reply before it.
    void signInThroughTheIdentityStandIns() {
        // Chosen by the caller and compared after the redirect, which ties the answer to this
        // request.
        const QString state = QStringLiteral("STATE0123456789ABCDE");
        // The authorization page lists the demo people; picking one redirects with a code and the state.
        QUrlQuery q;
        q.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
        q.addQueryItem(QStringLiteral("client_id"), m_backend.mophClientId);
        q.addQueryItem(QStringLiteral("redirect_uri"), m_backend.redirectUri);
        q.addQueryItem(QStringLiteral("scope"), QStringLiteral("ProviderID"));
        q.addQueryItem(QStringLiteral("state"), state);
        const auto pageReply =
            m_backend.raw("GET", m_backend.url() + QStringLiteral("/moph/oauth/redirect?") + q.toString());
        QCOMPARE(pageReply.status, 200);
        const QString html = QString::fromUtf8(pageReply.body);
        QVERIFY(html.contains(QStringLiteral("ธนากร วัฒนกุล")));
        // Picks the link by the account's id attribute and captures its address. The pattern
        // expects href right after id with one space between, so a change in the page's attribute
        // order breaks the match.
        static const QRegularExpression link(QStringLiteral("id=\"moph-0002\" href=\"([^\"]+)\""));
        const auto match = link.match(html);
        QVERIFY(match.hasMatch());
        // Inside an HTML attribute an ampersand is written as an entity. Left as it is, the second
        // query parameter would be sent with a name beginning "amp;".
        const QString next = match.captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        // The link is relative to the backend's root. The redirect must not be followed, since the
        // test reads the 302 and its target address.
        const auto redirect = m_backend.raw("GET", m_backend.url() + next);
        QCOMPARE(redirect.status, 302);
        const QUrl back(QString::fromUtf8(redirect.location));
        // The query is cut off before comparing because it carries the code and the state, which
        // are checked separately below.
        QCOMPARE(back.toString(QUrl::RemoveQuery | QUrl::StripTrailingSlash), m_backend.redirectUri);
        QCOMPARE(QUrlQuery(back).queryItemValue(QStringLiteral("state")), state);
        const QString code = QUrlQuery(back).queryItemValue(QStringLiteral("code"));
        QVERIFY(!code.isEmpty());

        // Kept in a variable because the identical body is sent twice: the first exchange must
        // succeed and the repeat must fail.
        const QJsonObject exchange{{QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                                   {QStringLiteral("code"), code},
                                   {QStringLiteral("redirect_uri"), m_backend.redirectUri},
                                   {QStringLiteral("client_id"), m_backend.mophClientId},
                                   {QStringLiteral("client_secret"), m_backend.mophClientSecret}};
        const auto moph = m_backend.dev("POST", QStringLiteral("/moph/api/v1/token"), exchange);
        // The outcome is read from status_code in the JSON body, not from the HTTP status.
        QCOMPARE(moph.json[QStringLiteral("status_code")].toInt(), 200);
        const QString mophToken = data(moph)[QStringLiteral("access_token")].toString();
        QVERIFY(!mophToken.isEmpty());
        // A code works once.
        QVERIFY(m_backend.dev("POST", QStringLiteral("/moph/api/v1/token"), exchange)
                    .json[QStringLiteral("status_code")] != 200);

        // This service has its own client id and secret, different settings from the MOPH pair
        // used above; the MOPH token travels in the body as "token".
        const QJsonObject providerBody{{QStringLiteral("client_id"), m_backend.providerClientId},
                                       {QStringLiteral("secret_key"), m_backend.providerSecretKey},
                                       {QStringLiteral("token_by"), QStringLiteral("Health ID")},
                                       {QStringLiteral("token"), mophToken}};
        const auto provider =
            m_backend.dev("POST", QStringLiteral("/provider/api/v1/services/token"), providerBody);
        QCOMPARE(provider.json[QStringLiteral("status")].toInt(), 200);
        const QString providerToken = data(provider)[QStringLiteral("access_token")].toString();
        QVERIFY(!providerToken.isEmpty());

        // Sent with raw because this call needs both an Authorization header holding the provider
        // token and a JSON body holding the client pair.
        const auto profile = m_backend.raw(
            "POST", m_backend.url() + QStringLiteral("/provider/api/v1/services/moph-idp/profile-staff"),
            QJsonDocument(QJsonObject{{QStringLiteral("client_id"), m_backend.providerClientId},
                                      {QStringLiteral("secret_key"), m_backend.providerSecretKey}})
                .toJson(),
            QStringLiteral("Bearer ") + providerToken, true);
        QCOMPARE(profile.json[QStringLiteral("status")].toInt(), 200);
        const QJsonObject account = data(profile);
        QCOMPARE(account[QStringLiteral("name_th")].toString(), QStringLiteral("ธนากร วัฒนกุล"));
        const QJsonArray organizations = account[QStringLiteral("organization")].toArray();
        QVERIFY(!organizations.isEmpty());
        // The facility codes are collected in profile order. The sign-in reply is later compared
        // with this array, so the backend must give them back unchanged and in the same order.
        QJsonArray codes;
        for (const QJsonValue &o : organizations)
            codes.append(o[QStringLiteral("hcode")]);

        // The backend receives the MOPH token here, not the provider token, which served to fetch
        // the profile.
        const auto signIn = m_backend.raw(
            "POST", m_backend.api() + QStringLiteral("/sign-in-with-provider-id"),
            QJsonDocument(QJsonObject{{QStringLiteral("accessToken"), mophToken},
                                      {QStringLiteral("nameTh"), account[QStringLiteral("name_th")]},
                                      {QStringLiteral("nameEn"), account[QStringLiteral("name_eng")]},
                                      {QStringLiteral("hospitalCode"), codes}})
                .toJson());
        QCOMPARE(signIn.status, 200);
        const QJsonObject user = data(signIn);
        // The names and codes came from the identity account, yet the reply must point to the
        // seeded user, id 2, and not to a newly made one.
        QCOMPARE(user[QStringLiteral("googleUserId")].toInteger(), kThanakorn);
        QVERIFY(!user[QStringLiteral("channelTopics")].toArray().isEmpty());
        QCOMPARE(user[QStringLiteral("hospitalCodes")].toArray(), codes);
        const QString jwt = user[QStringLiteral("jwt")].toString();
        // Proves the jwt by using it: an ordinary call for the same user has to accept it.
        QCOMPARE(m_backend.get(QStringLiteral("/hospcodes?userId=%1&page=1&pageSize=10").arg(kThanakorn), jwt)
                     .status,
                 200);
    }

    // Each row fails at a different stage. The wrong secret is stopped at the first exchange with
    // 401, so its providerStatus of 0 is a filler that is not compared; moph-0009 passes the first
    // exchange with 200 and is refused by the provider service with 404.
    void identityRefusals_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("clientSecret");
        QTest::addColumn<int>("mophStatus");
        QTest::addColumn<int>("providerStatus");
        QTest::newRow("wrong client secret") << "moph-0002"
                                             << "wrong" << 401 << 0;
        QTest::newRow("no Provider ID") << "moph-0009" << QString() << 200 << 404;
    }
    void identityRefusals() {
        QFETCH(QString, account);
        // A null string means "use the configured secret", which is how the second row gets past
        // the first exchange. A row that names a secret has it sent as written.
        QFETCH(QString, clientSecret);
        QFETCH(int, mophStatus);
        QFETCH(int, providerStatus);
        // Goes straight to the authorize address with the account named in the query, so the page
        // listing the people is not needed.
        const auto redirect = m_backend.raw(
            "GET", m_backend.url() +
                       QStringLiteral("/moph/oauth/authorize?account=%1&client_id=%2&redirect_uri=%3&state=S")
                           .arg(account, m_backend.mophClientId, m_backend.redirectUri));
        QCOMPARE(redirect.status, 302);
        // A fresh code is fetched for each row, since a code is good for one exchange.
        const QString code =
            QUrlQuery(QUrl(QString::fromUtf8(redirect.location))).queryItemValue(QStringLiteral("code"));
        const auto moph =
            m_backend.dev("POST", QStringLiteral("/moph/api/v1/token"),
                          QJsonObject{{QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                                      {QStringLiteral("code"), code},
                                      {QStringLiteral("redirect_uri"), m_backend.redirectUri},
                                      {QStringLiteral("client_id"), m_backend.mophClientId},
                                      {QStringLiteral("client_secret"),
                                       clientSecret.isNull() ? m_backend.mophClientSecret : clientSecret}});
        QCOMPARE(moph.json[QStringLiteral("status_code")].toInt(), mophStatus);
        // A refused exchange gives no token to carry on with. Returning ends this row alone; the
        // other row still runs.
        if (mophStatus != 200)
            return;
        const auto provider =
            m_backend.dev("POST", QStringLiteral("/provider/api/v1/services/token"),
                          QJsonObject{{QStringLiteral("client_id"), m_backend.providerClientId},
                                      {QStringLiteral("secret_key"), m_backend.providerSecretKey},
                                      {QStringLiteral("token_by"), QStringLiteral("Health ID")},
                                      {QStringLiteral("token"), data(moph)[QStringLiteral("access_token")]}});
        QCOMPARE(provider.json[QStringLiteral("status")].toInt(), providerStatus);
    }

    // The redirect address is the configured one, so the refusal rests on client_id. The answer
    // must be a plain 400 and not a redirect back to that address.
    void authorizationPageChecksTheClient() {
        const auto r =
            m_backend.raw("GET", m_backend.url() + QStringLiteral("/moph/oauth/redirect?response_type=code"
                                                                  "&client_id=someone-else&redirect_uri=%1"
                                                                  "&scope=ProviderID&state=S")
                                                       .arg(m_backend.redirectUri));
        QCOMPARE(r.status, 400);
    }

    // Separates the two kinds of refusal: 401 when the header names no known session, 403 when the
    // session is good but belongs to someone other than the user in the query.
    void tokensAreChecked_data() {
        // Kept apart from the text because sending no Authorization header and sending an empty
        // one are different requests.
        QTest::addColumn<bool>("hasHeader");
        QTest::addColumn<QString>("header");
        QTest::addColumn<int>("status");
        QTest::newRow("no header") << false << QString() << 401;
        QTest::newRow("empty bearer") << true << QStringLiteral("Bearer ") << 401;
        QTest::newRow("unknown token") << true << QStringLiteral("Bearer ovu.not-a-token") << 401;
        QTest::newRow("another scheme") << true << QStringLiteral("Basic dXNlcjpwYXNz") << 401;
        // "user:3" is a marker, not a header value; the test swaps it for that person's real
        // token.
        QTest::newRow("another user's token") << true << QStringLiteral("user:%1").arg(kSudarat) << 403;
        QTest::newRow("own token") << true << QStringLiteral("user:%1").arg(kThanakorn) << 200;
    }
    void tokensAreChecked() {
        QFETCH(bool, hasHeader);
        QFETCH(QString, header);
        QFETCH(int, status);
        // The marker "user:" is five characters long, so mid(5) turns "user:3" into "3", and the
        // header becomes "Bearer " with the token of user 3.
        if (header.startsWith(QLatin1String("user:")))
            header = QStringLiteral("Bearer ") + token(header.mid(5).toLongLong());
        // The request asks for kThanakorn's list in each row, so the differing results come from
        // the header alone.
        const auto r = m_backend.raw(
            "GET",
            m_backend.api() +
                QStringLiteral("/subscribes?googleUserId=%1&channelTypeId=1&page=1&pageSize=10&search=")
                    .arg(kThanakorn),
            {}, header, hasHeader);
        QCOMPARE(r.status, status);
        // A refusal must explain itself in "message"; the raw body is printed if it does not.
        if (status != 200)
            QVERIFY2(!r.json[QStringLiteral("message")].toString().isEmpty(), r.body.constData());
    }

    // Follows one notice through the HTTP reply, the broker message, a follower's list entry and
    // the reset of the unread count. The notice id has to be the same in all four places.
    void noticeArrivesOnItsTopicAndRaisesUnreadCounts() {
        const QJsonObject channel = channelNamed(kKanlaya, QStringLiteral("ประกาศโรงพยาบาลสายธาราเวชการ"));
        const qint64 channelId = channel[QStringLiteral("channelId")].toInteger();
        const QString topic = channel[QStringLiteral("channelTopic")].toString();
        QVERIFY(topic.startsWith(QLatin1String("topic/")));
        // The seed may already have left unread notices, so the test keeps the starting value and
        // checks the difference.
        const qint64 before = followed(kThanakorn, 2, channelId)[QStringLiteral("unreadCount")].toInteger();

        TopicListener listener(*m_broker);
        // Subscribing comes before posting, because a message published to a topic without a
        // subscriber would be missed. The same order holds in the other tests that listen.
        QVERIFY(listener.listen({topic}));
        // The time in milliseconds makes the text unique, so the comparisons below cannot succeed
        // on an older notice.
        const QString content =
            QStringLiteral("**ทดสอบ** ประกาศใหม่ %1").arg(QDateTime::currentMSecsSinceEpoch());
        const auto r = m_backend.call("POST", QStringLiteral("/push-notify-in-app"),
                                      QJsonObject{{QStringLiteral("content"), content},
                                                  {QStringLiteral("channelId"), channelId},
                                                  {QStringLiteral("sender"), kKanlaya}},
                                      token(kKanlaya));
        QCOMPARE(r.status, 201);
        // The HTTP reply and the broker message travel separately, so the 201 does not mean the
        // message is already here.
        QVERIFY(listener.waitFor(topic));
        const QJsonObject message = listener.on(topic).constFirst();
        // The exact set of 15 keys: the loop finds a missing one, and the size comparison after it
        // finds an extra one. Adding a field to the message means adding it here.
        const QStringList keys{"id",       "title",     "content",      "imagePath",     "contentType",
                               "token",    "channelId", "channelTopic", "channelTypeId", "sender",
                               "receiver", "isDeleted", "createdAt",    "updatedAt",     "senderInfo"};
        for (const QString &key : keys)
            QVERIFY2(message.contains(key), qPrintable(key));
        QCOMPARE(message.size(), keys.size());
        QCOMPARE(message[QStringLiteral("content")].toString(), content);
        // The request sent no title; the backend fills it with the channel's name.
        QCOMPARE(message[QStringLiteral("title")].toString(),
                 channel[QStringLiteral("channelName")].toString());
        QCOMPARE(message[QStringLiteral("channelId")].toInteger(), channelId);
        QCOMPARE(message[QStringLiteral("contentType")].toString(), QStringLiteral("TEXT"));
        QCOMPARE(message[QStringLiteral("senderInfo")][QStringLiteral("googleUserId")].toInteger(), kKanlaya);
        QCOMPARE(message[QStringLiteral("id")], data(r)[QStringLiteral("id")]);

        // A follower has one more unread notice and the notice as the channel's latest; reading resets it.
        const QJsonObject entry = followed(kThanakorn, 2, channelId);
        // With 3 unread before, this must be 4. A count raised twice for one notice would fail as
        // well.
        QCOMPARE(entry[QStringLiteral("unreadCount")].toInteger(), before + 1);
        QCOMPARE(entry[QStringLiteral("lastMessageId")], message[QStringLiteral("id")]);
        QCOMPARE(entry[QStringLiteral("lastMessageContent")].toString(), content);
        // The author has read his own notice.
        QCOMPARE(followed(kKanlaya, 2, channelId)[QStringLiteral("unreadCount")].toInteger(), 0);
        // The reset is made with the follower's own token and names the last notice he has read,
        // which the entry then shows as lastReadMessageId.
        const auto reset =
            m_backend.call("PATCH",
                           QStringLiteral("/reset-unread-message?channelId=%1&googleUserId=%2")
                               .arg(channelId)
                               .arg(kThanakorn),
                           QJsonObject{{QStringLiteral("lastMessageId"), message[QStringLiteral("id")]},
                                       {QStringLiteral("lastMessageContent"), content},
                                       {QStringLiteral("unreadCount"), 0}},
                           token(kThanakorn));
        QCOMPARE(reset.status, 200);
        const QJsonObject after = followed(kThanakorn, 2, channelId);
        QCOMPARE(after[QStringLiteral("unreadCount")].toInteger(), 0);
        QCOMPARE(after[QStringLiteral("lastReadMessageId")], message[QStringLiteral("id")]);
        // Only the creator posts.
        QCOMPARE(m_backend
                     .call("POST", QStringLiteral("/push-notify-in-app"),
                           QJsonObject{{QStringLiteral("content"), QStringLiteral("x")},
                                       {QStringLiteral("channelId"), channelId},
                                       {QStringLiteral("sender"), kThanakorn}},
                           token(kThanakorn))
                     .status,
                 403);
    }

    // Takes one channel through both outcomes: kSudarat asks and is approved, then kAnucha asks
    // and is declined. The listener is cleared between steps so that constFirst gives the alert of
    // the current step.
    void joinRequestApprovalAndRefusal() {
        const QJsonObject channel = channelNamed(kSudarat, QStringLiteral("เฝ้าระวังโรคไข้เลือดออก"));
        const qint64 channelId = channel[QStringLiteral("channelId")].toInteger();
        // These two checks guard the starting point. Without them a changed seed would surface
        // later as a puzzling status code.
        QVERIFY(channel[QStringLiteral("isReqApprove")].toBool());
        QVERIFY(!channel[QStringLiteral("isSubscribed")].toBool());
        // Read before the request, since the count announced after the approval is compared with
        // it.
        const qint64 followersBefore = channel[QStringLiteral("subscribeCount")].toInteger();

        TopicListener listener(*m_broker);
        // The counts topic is watched from the start as well, to show that a mere request does not
        // announce a new count.
        QVERIFY(listener.listen({kAlerts, kCounts}));
        // Without approval the channel cannot be followed directly.
        const auto follow = [&](qint64 user, bool wait) {
            // The user acts for himself with his own token, so the two calls below differ in the
            // wait flag alone: false gives 403, true gives 201.
            return m_backend.call("POST", QStringLiteral("/subscribes"),
                                  QJsonObject{{QStringLiteral("googleUserId"), user},
                                              {QStringLiteral("channelId"), channelId},
                                              {QStringLiteral("isWaitApprove"), wait}},
                                  token(user));
        };
        QCOMPARE(follow(kSudarat, false).status, 403);
        QCOMPARE(follow(kSudarat, true).status, 201);
        QVERIFY(listener.waitFor(kAlerts));
        // A missing message cannot be waited for, only given time to turn up; without the pause
        // the two checks below could pass too early.
        QTest::qWait(300); // nothing else follows a request
        QCOMPARE(listener.on(kAlerts).size(), 1);
        QVERIFY(listener.on(kCounts).isEmpty());
        const QJsonObject request = listener.on(kAlerts).constFirst();
        QCOMPARE(request[QStringLiteral("alertType")].toString(), QStringLiteral("REQUEST_JOIN_CHANNEL"));
        QVERIFY(!request[QStringLiteral("id")].toString().isEmpty());
        // The timestamp has to parse as ISO 8601 with milliseconds, the form this call reads.
        QVERIFY(QDateTime::fromString(request[QStringLiteral("createdAt")].toString(), Qt::ISODateWithMs)
                    .isValid());
        const QJsonObject payload = request[QStringLiteral("data")].toObject();
        // The alert goes out on a shared topic, so the payload has to name both the channel's
        // creator and the person asking.
        QCOMPARE(payload[QStringLiteral("createrId")].toInteger(), kWeerapong);
        QCOMPARE(payload[QStringLiteral("userId")].toInteger(), kSudarat);
        QCOMPARE(payload[QStringLiteral("channelId")].toInteger(), channelId);
        QCOMPARE(payload[QStringLiteral("requesterNameTh")].toString(), QStringLiteral("สุดารัตน์ ใจงาม"));
        QVERIFY(payload[QStringLiteral("isWaitApprove")].toBool());
        // The directory is read again, because the object fetched at the start still holds the old
        // flag.
        QVERIFY(
            channelNamed(kSudarat,
                         channel[QStringLiteral("channelName")].toString())[QStringLiteral("isWaitApprove")]
                .toBool());

        // Someone else than the creator cannot approve.
        QCOMPARE(m_backend
                     .call("POST", QStringLiteral("/subscribes"),
                           QJsonObject{{QStringLiteral("googleUserId"), kSudarat},
                                       {QStringLiteral("channelId"), channelId},
                                       {QStringLiteral("isWaitApprove"), false}},
                           token(kAnucha))
                     .status,
                 403);
        // Without this the join request would still be first in the list, and the approval would
        // be compared with the wrong alert.
        listener.clear();
        // Approving has no address of its own. It is the same POST that follows a channel, with
        // the requester's id in the body and the creator's token in the header.
        const auto approve = m_backend.call("POST", QStringLiteral("/subscribes"),
                                            QJsonObject{{QStringLiteral("googleUserId"), kSudarat},
                                                        {QStringLiteral("channelId"), channelId},
                                                        {QStringLiteral("isWaitApprove"), false}},
                                            token(kWeerapong));
        QCOMPARE(approve.status, 201);
        QVERIFY(listener.waitFor(kAlerts));
        // Two messages on two topics; each is awaited separately, so nothing depends on which one
        // arrives first.
        QVERIFY(listener.waitFor(kCounts));
        const QJsonObject approved = listener.on(kAlerts).constFirst();
        QCOMPARE(approved[QStringLiteral("alertType")].toString(), QStringLiteral("APPROVE_JOIN_CHANNEL"));
        QCOMPARE(approved[QStringLiteral("data")][QStringLiteral("userId")].toInteger(), kSudarat);
        QCOMPARE(approved[QStringLiteral("data")][QStringLiteral("channelTopic")],
                 channel[QStringLiteral("channelTopic")]);
        const QJsonObject count = listener.on(kCounts).constFirst();
        QCOMPARE(count[QStringLiteral("channelId")].toInteger(), channelId);
        // With 5 followers before, the announced count must be 6. The pending request in between
        // did not count as a follower.
        QCOMPARE(count[QStringLiteral("subscribeCount")].toInteger(), followersBefore + 1);
        QVERIFY(!followed(kSudarat, 1, channelId).isEmpty());

        // A declined request: the requester hears of it and does not follow.
        listener.clear();
        QCOMPARE(follow(kAnucha, true).status, 201);
        QVERIFY(listener.waitFor(kAlerts));
        // Drops kAnucha's request, so the next alert read is the refusal.
        listener.clear();
        // Declining is a DELETE on the subscription with the flag set to true, sent with the
        // creator's token on behalf of the channel and not by the requester.
        const auto decline = m_backend.call(
            "DELETE",
            QStringLiteral("/subscribes/%1/%2?isDeclineApproveJoinChannel=true").arg(kAnucha).arg(channelId),
            {}, token(kWeerapong));
        QCOMPARE(decline.status, 200);
        QVERIFY(listener.waitFor(kAlerts));
        const QJsonObject rejected = listener.on(kAlerts).constFirst();
        QCOMPARE(rejected[QStringLiteral("alertType")].toString(), QStringLiteral("REJECT_JOIN_CHANNEL"));
        QCOMPARE(rejected[QStringLiteral("data")][QStringLiteral("userId")].toInteger(), kAnucha);
        QVERIFY(followed(kAnucha, 1, channelId).isEmpty());
        // After a refusal both flags are off: the request is no longer pending and the person has
        // not become a follower.
        const QJsonObject row = channelNamed(kAnucha, channel[QStringLiteral("channelName")].toString());
        QVERIFY(!row[QStringLiteral("isWaitApprove")].toBool() &&
                !row[QStringLiteral("isSubscribed")].toBool());
    }

    // An invitation takes the place of the creator's approval. The alert must carry isSubscribed
    // as an explicit JSON null, because isNull is false for a key that is absent.
    void createdChannelInvitesAndTheInviteeJoins() {
        TopicListener listener(*m_broker);
        QVERIFY(listener.listen({kAlerts}));
        // Unique for each run. The space before the number matters, because the topic below is cut
        // from the last word.
        const QString name = QStringLiteral("ทีมทดสอบ %1").arg(QDateTime::currentMSecsSinceEpoch());
        // For a name ending in 1700000000000 the topic becomes "topic/1700000000000". A topic
        // already in use would be refused with 409.
        const auto created = m_backend.call(
            "POST", QStringLiteral("/channels"),
            QJsonObject{{QStringLiteral("channelName"), name},
                        {QStringLiteral("channelTopic"), QStringLiteral("topic/") + name.split(' ').last()},
                        {QStringLiteral("channelDesc"), QStringLiteral("ทดสอบ")},
                        {QStringLiteral("channelTypeId"), 2},
                        {QStringLiteral("hospcodes"), QJsonArray{"90001"}},
                        {QStringLiteral("receivers"), QJsonArray{kMalai}},
                        {QStringLiteral("creater"), kKanlaya},
                        {QStringLiteral("isReqApprove"), true}},
            token(kKanlaya));
        QCOMPARE(created.status, 201);
        const qint64 channelId = data(created)[QStringLiteral("channelId")].toInteger();
        // toInteger gives 0 when the field is missing, so a positive value shows that an id was
        // really returned.
        QVERIFY(channelId > 0);
        QVERIFY(listener.waitFor(kAlerts));
        const QJsonObject invite = listener.on(kAlerts).constFirst();
        QCOMPARE(invite[QStringLiteral("alertType")].toString(), QStringLiteral("INVITE_JOIN_CHANNEL"));
        QCOMPARE(invite[QStringLiteral("data")][QStringLiteral("receivers")].toArray(), QJsonArray{kMalai});
        QCOMPARE(invite[QStringLiteral("data")][QStringLiteral("inviterId")].toInteger(), kKanlaya);
        // Not answered yet: neither joined nor declined.
        QVERIFY(invite[QStringLiteral("data")][QStringLiteral("isSubscribed")].isNull());
        // The invitee (of another facility) now sees the internal channel and joins without a request.
        QVERIFY(!channelNamed(kMalai, name).isEmpty());
        // kAnucha was not invited, and the internal channel must not appear in his directory.
        QVERIFY(channelNamed(kAnucha, name).isEmpty());
        QCOMPARE(m_backend
                     .call("POST", QStringLiteral("/subscribes"),
                           QJsonObject{{QStringLiteral("googleUserId"), kMalai},
                                       {QStringLiteral("channelId"), channelId},
                                       {QStringLiteral("isWaitApprove"), false}},
                           token(kMalai))
                     .status,
                 201);
        // The channel was created with isReqApprove set, so it is the invitation that lets the
        // call with isWaitApprove false through. In the dengue channel the same kind of call
        // without an invitation gives 403.
        QVERIFY(channelNamed(kMalai, name)[QStringLiteral("isSubscribed")].toBool());
    }

    // Tries the same deletion as a follower and then as the creator. The refused attempt must
    // leave the data untouched and send no alert.
    void onlyTheCreatorClosesAChannel() {
        const QJsonObject channel = channelNamed(kThanakorn, QStringLiteral("อบรมและประชุมวิชาการ"));
        const qint64 channelId = channel[QStringLiteral("channelId")].toInteger();
        // He has to be a follower here, because the closing alert is later expected to list him
        // among its receivers.
        QVERIFY(channel[QStringLiteral("isSubscribed")].toBool());
        TopicListener listener(*m_broker);
        QVERIFY(listener.listen({kAlerts}));

        // The digest stands for the stored data: equal before and after means that the call
        // changed nothing.
        const QString before = m_backend.digest();
        // The user in the path matches the token, so the 403 comes from his not being the creator
        // and not from a mismatched session.
        const auto refused =
            m_backend.call("DELETE", QStringLiteral("/channels/%1/%2").arg(channelId).arg(kThanakorn), {},
                           token(kThanakorn));
        QCOMPARE(refused.status, 403);
        QCOMPARE(m_backend.digest(), before);
        // Gives a wrongly sent alert time to arrive before its absence is checked.
        QTest::qWait(300);
        QVERIFY(listener.on(kAlerts).isEmpty());

        const auto closed = m_backend.call(
            "DELETE", QStringLiteral("/channels/%1/%2").arg(channelId).arg(kMalai), {}, token(kMalai));
        QCOMPARE(closed.status, 200);
        QVERIFY(listener.waitFor(kAlerts));
        const QJsonObject alert = listener.on(kAlerts).constFirst();
        QCOMPARE(alert[QStringLiteral("alertType")].toString(), QStringLiteral("ADMIN_REMOVE_CHANNEL"));
        QVERIFY(alert[QStringLiteral("data")][QStringLiteral("receivers")].toArray().contains(kThanakorn));
        QCOMPARE(alert[QStringLiteral("data")][QStringLiteral("creater")].toInteger(), kMalai);
        // A closed channel has to disappear from both places: the directory and the list of
        // followed channels.
        QVERIFY(channelNamed(kThanakorn, channel[QStringLiteral("channelName")].toString()).isEmpty());
        QVERIFY(followed(kThanakorn, 1, channelId).isEmpty());
    }

    // Each row gives a request, the status it must get and a fragment of the message, so that a
    // row cannot pass through a refusal made for some other reason. Several rows rely on seeded
    // ids, topics and memberships.
    void badInputIsRefusedAndChangesNothing_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message"); // a part of the message
        // A complete, well-formed body, used for the oversized row. Spaces after a JSON document
        // are allowed, so the 71680 added there leave it valid and size is the only thing wrong
        // with it.
        const QByteArray follow = R"({"googleUserId":1,"channelId":6,"isWaitApprove":false})";
        QTest::newRow("not JSON") << QByteArray("POST") << "/subscribes" << QByteArray("{nope") << 400
                                  << "not JSON";
        QTest::newRow("array body") << QByteArray("POST") << "/subscribes" << QByteArray("[1]") << 400
                                    << "object";
        QTest::newRow("missing key") << QByteArray("POST") << "/subscribes"
                                     << QByteArray(R"({"googleUserId":1,"channelId":6})") << 400
                                     << "isWaitApprove";
        // An id in quotes is refused, not converted to a number.
        QTest::newRow("id as text") << QByteArray("POST") << "/subscribes"
                                    << QByteArray(
                                           R"({"googleUserId":"1","channelId":6,"isWaitApprove":false})")
                                    << 400 << "googleUserId must be an integer";
        QTest::newRow("fraction") << QByteArray("POST") << "/subscribes"
                                  << QByteArray(R"({"googleUserId":1,"channelId":6.5,"isWaitApprove":false})")
                                  << 400 << "channelId";
        QTest::newRow("unknown channel")
            << QByteArray("POST") << "/subscribes"
            << QByteArray(R"({"googleUserId":1,"channelId":999,"isWaitApprove":false})") << 404 << "999";
        // The test signs in as user 1 while the body names user 3, which makes this an approval,
        // and approving is left to the channel's creator.
        QTest::newRow("someone else follows")
            << QByteArray("POST") << "/subscribes"
            << QByteArray(R"({"googleUserId":3,"channelId":7,"isWaitApprove":false})") << 403 << "creator";
        QTest::newRow("oversized") << QByteArray("POST") << "/subscribes"
                                   << follow + QByteArray(70 * 1024, ' ') << 413 << "larger";
        QTest::newRow("page 0") << QByteArray("GET")
                                << "/subscribes?googleUserId=1&channelTypeId=1&page=0&pageSize=10"
                                << QByteArray() << 400 << "page";
        // Other tests here use a page size of 100 and succeed, so the limit lies somewhere from
        // 100 to below 1000.
        QTest::newRow("page size 1000")
            << QByteArray("GET") << "/subscribes?googleUserId=1&channelTypeId=1&page=1&pageSize=1000"
            << QByteArray() << 400 << "pageSize";
        QTest::newRow("type 3") << QByteArray("GET")
                                << "/subscribes?googleUserId=1&channelTypeId=3&page=1&pageSize=10"
                                << QByteArray() << 400 << "channelTypeId";
        QTest::newRow("no user in query")
            << QByteArray("GET") << "/subscribes?channelTypeId=1&page=1&pageSize=10" << QByteArray() << 400
            << "googleUserId";
        // Type 2 needs its facilities. The next row sends null hospcodes with type 1 and gets as
        // far as the invitee check, so null is refused for the internal type and not in general.
        // The two raw strings are joined into one JSON text.
        QTest::newRow("internal without facilities")
            << QByteArray("POST") << "/channels"
            << QByteArray(
                   R"({"channelName":"x y","channelTopic":"topic/x-y","channelDesc":"d","channelTypeId":2,)"
                   R"("hospcodes":null,"receivers":null,"creater":1,"isReqApprove":false})")
            << 400 << "hospcodes";
        QTest::newRow("unknown invitee")
            << QByteArray("POST") << "/channels"
            << QByteArray(
                   R"({"channelName":"x y","channelTopic":"topic/x-y","channelDesc":"d","channelTypeId":1,)"
                   R"("hospcodes":null,"receivers":[4242],"creater":1,"isReqApprove":false})")
            << 404 << "4242";
        // This topic must already belong to a seeded channel; renaming it in the demo data would
        // turn the 409 into a success.
        QTest::newRow("taken topic")
            << QByteArray("POST") << "/channels"
            << QByteArray(
                   R"({"channelName":"x","channelTopic":"topic/icu-สายธารา","channelDesc":"d","channelTypeId":1,)"
                   R"("hospcodes":null,"receivers":null,"creater":1,"isReqApprove":false})")
            << 409 << "taken";
        // Facility codes are text: createdChannelInvitesAndTheInviteeJoins sends "90001" in
        // quotes, and a bare number is refused.
        QTest::newRow("hospcodes of numbers")
            << QByteArray("POST") << "/channels"
            << QByteArray(
                   R"({"channelName":"x","channelTopic":"topic/x","channelDesc":"d","channelTypeId":2,)"
                   R"("hospcodes":[90101],"receivers":null,"creater":1,"isReqApprove":false})")
            << 400 << "hospcodes";
        // Content made of spaces alone counts as empty.
        QTest::newRow("empty notice")
            << QByteArray("POST") << "/push-notify-in-app"
            << QByteArray(R"({"content":"  ","channelId":1,"sender":1})") << 400 << "content";
        QTest::newRow("reset of an unknown notice")
            << QByteArray("PATCH") << "/reset-unread-message?channelId=1&googleUserId=1"
            << QByteArray(R"({"lastMessageId":"ffff","lastMessageContent":"","unreadCount":0})") << 404
            << "ffff";
        QTest::newRow("remove a non-member") << QByteArray("DELETE") << "/admin-remove-channel-member/8/1"
                                             << QByteArray() << 404 << "not a member";
        // The flag is accepted as a word, as in the decline above, and a 1 is not taken for true.
        QTest::newRow("decline flag as a number")
            << QByteArray("DELETE") << "/subscribes/1/1?isDeclineApproveJoinChannel=1" << QByteArray() << 400
            << "true or false";
        QTest::newRow("id in path as text")
            << QByteArray("DELETE") << "/channels/abc/1" << QByteArray() << 400 << "channelId";
        QTest::newRow("unknown path")
            << QByteArray("GET") << "/no-such-call" << QByteArray() << 404 << "no such path";
        // The path exists but not with this method, hence 405, where an unknown path gives 404.
        QTest::newRow("wrong method")
            << QByteArray("PUT") << "/subscribes" << QByteArray() << 405 << "not allowed";
    }
    // Sends each row as a signed-in user and compares the digest around the call, so a request
    // that is refused after a partial write fails too.
    void badInputIsRefusedAndChangesNothing() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, message);
        const QString before = m_backend.digest();
        // The body goes out as raw bytes because some rows are not valid JSON. The valid token
        // keeps a row from ending at 401 before its input is looked at.
        const auto r = m_backend.raw(method, m_backend.api() + path, body,
                                     QStringLiteral("Bearer ") + token(kKanlaya), true);
        QCOMPARE(r.status, status);
        const QString text = r.json[QStringLiteral("message")].toString();
        QVERIFY2(text.contains(message), qPrintable(text));
        QCOMPARE(m_backend.digest(), before);
    }

    // An armed renewal answers the next signed-in call with the new token alone and performs nothing;
    // the same call sent again with the new token is performed once.
    void armedRenewalAnswersWithTheTokenAndPerformsNothing() {
        const QString jwt = token(kThanakorn);
        QCOMPARE(m_backend.dev("POST", QStringLiteral("/dev/refresh-token")).status, 200);
        // Taken after arming, so it shows what the notice call does. Reading the digest must not
        // use up the renewal, since the call below has to be the one that receives it.
        const QString before = m_backend.digest();
        // One object for both calls, so the second is a true repeat of the first.
        const QJsonObject notice{{QStringLiteral("content"), QStringLiteral("ครั้งเดียว")},
                                 {QStringLiteral("channelId"), 5}, // his ICU channel
                                 {QStringLiteral("sender"), kThanakorn}};
        const auto renewal = m_backend.call("POST", QStringLiteral("/push-notify-in-app"), notice, jwt);
        // The status is 200 here, where a posted notice gives 201.
        QCOMPARE(renewal.status, 200);
        // The key list must be exactly this one, which rules out a reply that carries both the
        // token and a notice.
        QCOMPARE(data(renewal).keys(), QStringList{QStringLiteral("refreshToken")});
        const QString renewed = data(renewal)[QStringLiteral("refreshToken")].toString();
        QVERIFY(!renewed.isEmpty() && renewed != jwt);
        QCOMPARE(m_backend.digest(), before); // nothing was posted

        const auto posted = m_backend.call("POST", QStringLiteral("/push-notify-in-app"), notice, renewed);
        QCOMPARE(posted.status, 201);
        QVERIFY(!data(posted).contains(QStringLiteral("refreshToken")));
        // Together with the unchanged digest above, this shows that the repeated call did the
        // posting.
        QVERIFY(m_backend.digest() != before);
        // A page answers as usual once the renewal is spent.
        QCOMPARE(
            m_backend.get(QStringLiteral("/hospcodes?userId=%1&page=1&pageSize=10").arg(kThanakorn), renewed)
                .status,
            200);
    }

    // Covers order within a page, order across two pages, the search filter and the refusal for
    // someone who does not follow the channel.
    void feedPagesNewestFirstWithSearch() {
        const QString jwt = token(kThanakorn);
        const auto first = m_backend.get(
            QStringLiteral("/messages?userId=%1&channelId=1&page=1&pageSize=10&search=").arg(kThanakorn),
            jwt);
        QCOMPARE(first.status, 200);
        const qint64 total = first.json[QStringLiteral("total")].toInteger();
        // With more than 20 notices, pages 1 and 2 are both full, so the comparison across the
        // page border has something on each side.
        QVERIFY(total > 20);
        const QJsonArray page1 = list(first);
        QCOMPARE(page1.size(), 10);
        // Ids are compared as text, so they have to sort by age as strings. The strict comparison
        // also catches the same notice appearing twice in a row.
        for (int i = 1; i < page1.size(); ++i)
            QVERIFY(page1[i - 1][QStringLiteral("id")].toString() >
                    page1[i][QStringLiteral("id")].toString());
        const QJsonArray page2 = list(m_backend.get(
            QStringLiteral("/messages?userId=%1&channelId=1&page=2&pageSize=10&search=").arg(kThanakorn),
            jwt));
        // The last notice of page 1 must be newer than the first of page 2; an overlap of one
        // would make them equal and fail.
        QVERIFY(page1.last()[QStringLiteral("id")].toString() >
                page2.first()[QStringLiteral("id")].toString());
        // The search word is percent-encoded as UTF-8 and inserted by the last arg on purpose: its
        // encoding contains sequences such as %94, which a further arg call could take for a place
        // marker.
        const auto found =
            m_backend.get(QStringLiteral("/messages?userId=%1&channelId=1&page=1&pageSize=100&search=%2")
                              .arg(kThanakorn)
                              .arg(QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("ด่วน")))),
                          jwt);
        // The total must count the matches and not the whole channel, or a client paging through a
        // search would ask for pages that are not there.
        QVERIFY(found.json[QStringLiteral("total")].toInteger() < total);
        for (const QJsonValue &m : list(found))
            QVERIFY(m[QStringLiteral("content")].toString().contains(QStringLiteral("ด่วน")));
        // Someone who does not follow the channel cannot read it.
        QCOMPARE(
            m_backend
                .get(
                    QStringLiteral("/messages?userId=%1&channelId=1&page=1&pageSize=10&search=").arg(kAnucha),
                    token(kAnucha))
                .status,
            403);
    }

    // Runs last, so the comparison covers the notices, memberships and channel changes made by the
    // slots before it.
    void stopsCleanly() {
        // A plain kill ends the backend at once; the database opens again with everything in it.
        const QString before = m_backend.digest();
        // The digest is compared across two processes, so it must depend on stored data and not on
        // anything held in memory. The broker is not awaited after this restart, because nothing
        // is published any more.
        m_backend.stop();
        QVERIFY(m_backend.start());
        QCOMPARE(m_backend.digest(), before);
    }
};

// Runs the tests without a graphical application, so no display is needed. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDevServerApi)
#include "tst_devserver_api.moc"
