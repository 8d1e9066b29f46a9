/*
 * Keeps people, channels, subscriptions, notices and tokens in one SQL database and answers the
 * backend calls from it. After sign-in, a call checks the caller's rights, makes its changes
 * inside a transaction and builds the reply by reading the rows back through the JSON helpers.
 * News for other clients is appended to m_outbox as a topic with its JSON. Refusals are thrown as
 * ApiError with an HTTP status. A subscribes row is either a waiting join request or a real
 * follow, told apart by is_wait_approve, so code that means followers must filter on it.
 */
#include "backend_store.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSet>
#include <QUuid>

namespace {

// Returns the error instead of throwing it, so that a call site reads "throw notFound(...)" and
// visibly ends there.
ApiError notFound(const QString &what) {
    return {404, what};
}
// Stands for a missing right, where notFound stands for a missing row or one that the user may not
// see.
ApiError forbidden(const QString &what) {
    return {403, what};
}

// Channels a user can see: public ones, and internal ones of the user's facilities, invitations,
// own making or following. ?1 is the user, the channel table is "c".
constexpr const char *kVisible =
    "c.is_disabled = 0 AND (c.type_id = 1 OR c.creater = ?1"
    " OR EXISTS(SELECT 1 FROM channel_hospitals ch JOIN user_hospitals uh ON uh.hospcode = ch.hospcode"
    "           WHERE ch.channel_id = c.channel_id AND uh.user_id = ?1)"
    " OR EXISTS(SELECT 1 FROM invitations i WHERE i.channel_id = c.channel_id AND i.user_id = ?1)"
    " OR EXISTS(SELECT 1 FROM subscribes s WHERE s.channel_id = c.channel_id AND s.google_user_id = ?1))";

// Keeps SQL NULL apart from an empty text: NULL becomes JSON null, an empty text stays "".
QJsonValue optionalText(const QVariant &v) {
    return v.isNull() ? QJsonValue() : QJsonValue(v.toString());
}

// The total counts the matches before LIMIT, not the rows in this page. With 45 matches and 20
// rows a page, the third page has 5 rows and still reports 45.
ApiAnswer page(const QJsonArray &data, qint64 total) {
    return {200, QJsonObject{{QStringLiteral("data"), data}, {QStringLiteral("total"), total}}};
}
/// The alert payloads carry these members of their channel record.
QJsonObject withChannel(const QJsonObject &channel, QJsonObject payload) {
    // A payload member of the same name is overwritten by the channel's value. For an empty
    // channel record the value is undefined, and inserting that leaves the key out.
    for (const char *key : {"channelId", "channelName", "channelTopic", "channelTypeId"})
        payload.insert(QLatin1String(key), channel.value(QLatin1String(key)));
    return payload;
}

// A single record is wrapped in "data" like a page, but has no "total". Calls that create
// something pass 201.
ApiAnswer one(const QJsonObject &data, int status = 200) {
    return {status, QJsonObject{{QStringLiteral("data"), data}}};
}

} // namespace

BackendStore::BackendStore(const QString &path)
    : m_db(path) {
    // Runs on each start, also on a database that already has its tables, which IF NOT EXISTS
    // permits.
    createSchema();
}

// The one clock for stored times and expiry checks: milliseconds since 1970, so values compare as
// plain integers.
qint64 BackendStore::nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

QString BackendStore::isoUtc(qint64 ms) {
    // The format has no zone of its own, so the Z is appended by hand; that is right just because
    // the time is converted as UTC. For example 0 gives 1970-01-01T00:00:00.000Z.
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
           QLatin1Char('Z');
}

// Creates what is absent and alters nothing else. A column added to the text below would not
// appear in a database file that already has the table.
void BackendStore::createSchema() {
    // The constraints carry rules the methods lean on. UNIQUE(google_user_id, channel_id) gives a
    // user one row per channel, whether waiting or following. Topics are unique over closed
    // channels too, and a channel has at most one group token. The position columns keep the order
    // in which facility codes were given.
    m_db.exec(R"SQL(
CREATE TABLE IF NOT EXISTS hospitals(hospcode TEXT PRIMARY KEY, name TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS users(
    google_user_id INTEGER PRIMARY KEY AUTOINCREMENT,
    uid TEXT NOT NULL UNIQUE,
    email TEXT, display_name_th TEXT, display_name_en TEXT, phone TEXT,
    created_at INTEGER NOT NULL,
    provider_id TEXT,
    profile TEXT NOT NULL,
    note TEXT,
    listed INTEGER NOT NULL DEFAULT 1);
CREATE TABLE IF NOT EXISTS user_hospitals(
    user_id INTEGER NOT NULL REFERENCES users(google_user_id),
    hospcode TEXT NOT NULL REFERENCES hospitals(hospcode),
    position INTEGER NOT NULL,
    PRIMARY KEY(user_id, hospcode));
CREATE TABLE IF NOT EXISTS channels(
    channel_id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL, topic TEXT NOT NULL UNIQUE, description TEXT NOT NULL,
    type_id INTEGER NOT NULL, is_req_approve INTEGER NOT NULL,
    creater INTEGER NOT NULL REFERENCES users(google_user_id),
    created_at INTEGER NOT NULL, is_disabled INTEGER NOT NULL DEFAULT 0,
    last_message_id TEXT, last_message_content TEXT, last_activity INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS channel_hospitals(
    channel_id INTEGER NOT NULL REFERENCES channels(channel_id),
    hospcode TEXT NOT NULL REFERENCES hospitals(hospcode),
    position INTEGER NOT NULL,
    PRIMARY KEY(channel_id, hospcode));
CREATE TABLE IF NOT EXISTS invitations(
    channel_id INTEGER NOT NULL REFERENCES channels(channel_id),
    user_id INTEGER NOT NULL REFERENCES users(google_user_id),
    inviter_id INTEGER NOT NULL, created_at INTEGER NOT NULL,
    PRIMARY KEY(channel_id, user_id));
CREATE TABLE IF NOT EXISTS subscribes(
    subscribe_id INTEGER PRIMARY KEY AUTOINCREMENT,
    google_user_id INTEGER NOT NULL REFERENCES users(google_user_id),
    channel_id INTEGER NOT NULL REFERENCES channels(channel_id),
    is_wait_approve INTEGER NOT NULL,
    unread_count INTEGER NOT NULL DEFAULT 0,
    unread_message_id TEXT, last_read_message_id TEXT,
    created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL,
    UNIQUE(google_user_id, channel_id));
CREATE TABLE IF NOT EXISTS messages(
    seq INTEGER PRIMARY KEY AUTOINCREMENT,
    id TEXT NOT NULL UNIQUE,
    channel_id INTEGER NOT NULL REFERENCES channels(channel_id),
    title TEXT, content TEXT NOT NULL, image_path TEXT, content_type TEXT NOT NULL,
    sender INTEGER NOT NULL REFERENCES users(google_user_id),
    is_deleted INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS messages_by_channel ON messages(channel_id, seq);
CREATE TABLE IF NOT EXISTS sessions(token TEXT PRIMARY KEY, user_id INTEGER NOT NULL, expires_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS group_tokens(
    id TEXT PRIMARY KEY, token TEXT NOT NULL, sender_user_id INTEGER NOT NULL,
    channel_id INTEGER NOT NULL UNIQUE, created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL);
)SQL");
}

// Looks at users alone; hospitals without people still count as empty.
bool BackendStore::isEmpty() {
    return m_db.scalar("SELECT count(*) FROM users") == 0;
}

// People and sessions ---------------------------------------------------------------------------

qint64 BackendStore::addHospital(const QString &hospcode, const QString &name) {
    // The code is the primary key, so adding a known code again replaces its name instead of
    // failing.
    sql::Statement(m_db, "INSERT OR REPLACE INTO hospitals(hospcode, name) VALUES(?, ?)", {hospcode, name})
        .run();
    return m_db.lastInsertId();
}

// Adds a person with facilities in the given order and returns the new user id. The account id is
// unique, so a second person with the same one breaks the constraint. There is no transaction
// here: a caller that wants person and facilities stored together has to open one.
qint64 BackendStore::addPerson(const Person &person, const QStringList &hospcodes, qint64 createdAtMs) {
    // The address comes out of the profile JSON, which is also stored whole. When the profile has
    // none, the column gets NULL and the client later sees JSON null.
    const QString email = person.profile.value(QStringLiteral("email")).toString();
    // An empty Provider ID is stored as NULL, because usersToInvite and summary test the column
    // with IS NOT NULL. The phone is left NULL, and listed takes its default of 1.
    sql::Statement(
        m_db,
        "INSERT INTO users(uid, email, display_name_th, display_name_en, phone, created_at, provider_id,"
        " profile, note) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {person.accountId, email.isEmpty() ? QVariant() : QVariant(email), person.nameTh, person.nameEn,
         QVariant(), createdAtMs, person.providerId.isEmpty() ? QVariant() : QVariant(person.providerId),
         QString::fromUtf8(QJsonDocument(person.profile).toJson(QJsonDocument::Compact)), person.note})
        .run();
    // Has to be read before the facility rows are inserted, since each of those inserts changes
    // the last insert id.
    const qint64 id = m_db.lastInsertId();
    int position = 0;
    // Positions start at 0, so the first code given is the first one returned by hospitalCodesOf.
    for (const QString &code : hospcodes)
        sql::Statement(m_db, "INSERT INTO user_hospitals(user_id, hospcode, position) VALUES(?, ?, ?)",
                       {id, code, position++})
            .run();
    return id;
}

namespace {
// Reads by column number, so the order must match kPersonColumns exactly; a column added there in
// the middle would shift the fields here. The statement must already stand on a row. Profile text
// that does not parse gives an empty object.
Person personFrom(sql::Statement &s) {
    Person p;
    p.userId = s.integer(0);
    p.accountId = s.text(1);
    p.nameTh = s.text(2);
    p.nameEn = s.text(3);
    p.providerId = s.text(4);
    p.profile = QJsonDocument::fromJson(s.text(5).toUtf8()).object();
    p.note = s.text(6);
    return p;
}
constexpr const char *kPersonColumns =
    "SELECT google_user_id, uid, display_name_th, display_name_en, provider_id, profile, note FROM users ";
} // namespace

QList<Person> BackendStore::listedPeople() {
    QList<Person> out;
    // The joined SQL text is a temporary that lives just until the constructor returns. Ordering
    // by id gives the people in the order they were added.
    sql::Statement s(m_db,
                     (std::string(kPersonColumns) + "WHERE listed = 1 ORDER BY google_user_id").c_str());
    while (s.next())
        out.append(personFrom(s));
    return out;
}

// Sign-in uses this to get from an account id to the person. The uid column is unique, so there is
// at most one row.
std::optional<Person> BackendStore::personByAccount(const QString &accountId) {
    sql::Statement s(m_db, (std::string(kPersonColumns) + "WHERE uid = ?").c_str(), {accountId});
    if (!s.next())
        return std::nullopt;
    return personFrom(s);
}

// Same record as personByAccount, looked up by the numeric id that the backend calls use. An
// unknown id gives an empty optional, not an error.
std::optional<Person> BackendStore::personById(qint64 userId) {
    sql::Statement s(m_db, (std::string(kPersonColumns) + "WHERE google_user_id = ?").c_str(), {userId});
    if (!s.next())
        return std::nullopt;
    return personFrom(s);
}

// Creates a session that lasts lifetimeMs from now and returns its token. Earlier sessions of the
// user stay valid, so one person can be signed in several times.
QString BackendStore::issueSessionToken(qint64 userId, qint64 lifetimeMs) {
    QByteArray random(32, Qt::Uninitialized);
    // The generator fills 32-bit words, hence the length divided by 4: 32 bytes are 8 words. The
    // buffer length must stay a multiple of 4, or the last bytes would be left uninitialized.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(random.data()), random.size() / 4);
    // 32 bytes become 43 characters of URL-style Base64 without padding, so with the prefix a
    // token is 47 characters long.
    const QString token =
        QStringLiteral("ovu.") +
        QString::fromLatin1(random.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    // Expired sessions are cleared whenever a new one is issued, which keeps the table from
    // growing. The test mirrors the lookup: rows before now go, rows at or after now are accepted.
    sql::Statement(m_db, "DELETE FROM sessions WHERE expires_at < ?", {nowMs()}).run();
    sql::Statement(m_db, "INSERT INTO sessions(token, user_id, expires_at) VALUES(?, ?, ?)",
                   {token, userId, nowMs() + lifetimeMs})
        .run();
    return token;
}

// Maps a token to its user, with an empty optional for an unknown or expired one. The overload
// that takes a user id does something else: it issues a new token.
std::optional<qint64> BackendStore::sessionUser(const QString &token) {
    sql::Statement s(m_db, "SELECT user_id FROM sessions WHERE token = ? AND expires_at >= ?",
                     {token, nowMs()});
    if (!s.next())
        return std::nullopt;
    return s.integer(0);
}

// Records ---------------------------------------------------------------------------------------

QStringList BackendStore::hospitalCodesOf(qint64 userId) {
    // Sorted by stored position, because SQL promises no order without it and the client would see
    // the codes change places.
    QStringList out;
    sql::Statement s(m_db, "SELECT hospcode FROM user_hospitals WHERE user_id = ? ORDER BY position",
                     {userId});
    while (s.next())
        out.append(s.text(0));
    return out;
}

QStringList BackendStore::channelTopicsOf(qint64 userId) {
    QStringList out;
    // Waiting requests are left out, so a user does not get the topic of a channel before being
    // let in. Closed channels are left out too.
    sql::Statement s(m_db,
                     "SELECT c.topic FROM subscribes s JOIN channels c ON c.channel_id = s.channel_id"
                     " WHERE s.google_user_id = ? AND s.is_wait_approve = 0 AND c.is_disabled = 0"
                     " ORDER BY s.subscribe_id",
                     {userId});
    while (s.next())
        out.append(s.text(0));
    return out;
}

// The public part of a user record, as embedded in notices and used for the names in alerts. An
// unknown id gives an empty object. The photo address is JSON null in each record.
QJsonObject BackendStore::senderInfo(qint64 userId) {
    sql::Statement s(m_db,
                     "SELECT google_user_id, uid, email, display_name_th, display_name_en, phone, created_at"
                     " FROM users WHERE google_user_id = ?",
                     {userId});
    if (!s.next())
        return {};
    return QJsonObject{
        {QStringLiteral("googleUserId"), s.integer(0)},
        {QStringLiteral("uid"), s.text(1)},
        {QStringLiteral("email"), optionalText(s.optionalText(2))},
        {QStringLiteral("displayNameTh"), optionalText(s.optionalText(3))},
        {QStringLiteral("displayNameEn"), optionalText(s.optionalText(4))},
        {QStringLiteral("photoUrl"), QJsonValue()},
        {QStringLiteral("phoneNumber"), optionalText(s.optionalText(5))},
        {QStringLiteral("createdAt"), isoUtc(s.integer(6))},
    };
}

// Extends senderInfo with the topics followed and the facility codes. Each call runs three
// queries, which adds up in the paged lists that call it per row.
QJsonObject BackendStore::userJson(qint64 userId) {
    QJsonObject user = senderInfo(userId);
    // Without this return, the inserts below would turn an unknown user into an object that no
    // longer looks empty.
    if (user.isEmpty())
        return user;
    user.insert(QStringLiteral("channelTopics"), QJsonArray::fromStringList(channelTopicsOf(userId)));
    user.insert(QStringLiteral("hospitalCodes"), QJsonArray::fromStringList(hospitalCodesOf(userId)));
    return user;
}

// Waiting requests do not count, so the number changes when a request is approved, not when it is
// made.
qint64 BackendStore::subscribeCount(qint64 channelId) {
    return m_db.scalar("SELECT count(*) FROM subscribes WHERE channel_id = ? AND is_wait_approve = 0",
                       {channelId});
}

// The channel as one user sees it: the subscription members depend on forUser, the rest does not.
// It does not filter closed channels or check visibility, so callers do that first. An unknown
// channel gives an empty object.
QJsonObject BackendStore::channelJson(qint64 channelId, qint64 forUser) {
    // The user condition sits in the ON part. In the WHERE part it would drop the channel whenever
    // the user has no subscribes row. The numbered parameters let the values be listed as channel,
    // then user.
    sql::Statement s(
        m_db,
        "SELECT c.channel_id, c.name, c.topic, c.type_id, c.created_at, c.description, c.is_req_approve,"
        " s.is_wait_approve FROM channels c LEFT JOIN subscribes s"
        " ON s.channel_id = c.channel_id AND s.google_user_id = ?2 WHERE c.channel_id = ?1",
        {channelId, forUser});
    if (!s.next())
        return {};
    // is_wait_approve is declared NOT NULL, so a NULL here can just mean that the join found no
    // row. The three cases are: no row, neither flag set; value 1, isWaitApprove; value 0,
    // isSubscribed.
    const bool hasSubscribe = !s.isNull(7);
    const bool waiting = hasSubscribe && s.integer(7) != 0;
    const int type = int(s.integer(3));
    return QJsonObject{
        {QStringLiteral("channelId"), s.integer(0)},
        {QStringLiteral("channelName"), s.text(1)},
        {QStringLiteral("channelTopic"), s.text(2)},
        {QStringLiteral("channelTypeId"), type},
        {QStringLiteral("channelTypeName"),
         type == 1 ? QStringLiteral("สาธารณะ") : QStringLiteral("ภายในองค์กร")},
        {QStringLiteral("createdAt"), isoUtc(s.integer(4))},
        {QStringLiteral("subscribeCount"), subscribeCount(channelId)},
        {QStringLiteral("channelDesc"), s.text(5)},
        {QStringLiteral("isSubscribed"), hasSubscribe && !waiting},
        {QStringLiteral("isReqApprove"), s.integer(6) != 0},
        {QStringLiteral("isWaitApprove"), waiting},
    };
}

// Builds the record of one subscription together with its channel, its facilities and the follower
// count. It takes a waiting row as well as a follow, and gives an empty object for an unknown id.
QJsonObject BackendStore::subscribeJson(qint64 subscribeId) {
    // max with two arguments is SQLite's scalar function, not an aggregate. The later of last
    // activity and joining time is sent as createdAt, the same value by which subscribes sorts, so
    // that member is not the row's own creation time.
    sql::Statement s(
        m_db,
        "SELECT s.subscribe_id, s.google_user_id, c.creater, c.channel_id, c.name, c.topic, c.type_id,"
        " s.unread_message_id, c.last_message_id, c.last_message_content, s.last_read_message_id,"
        " s.unread_count, max(c.last_activity, s.created_at), s.updated_at"
        " FROM subscribes s JOIN channels c ON c.channel_id = s.channel_id WHERE s.subscribe_id = ?",
        {subscribeId});
    if (!s.next())
        return {};
    const qint64 channelId = s.integer(3);
    QJsonArray codes;
    QJsonArray names;
    // Codes and names are filled from the same rows, so entry i of one list belongs to entry i of
    // the other. A public channel has no rows here, and both lists stay empty.
    sql::Statement h(
        m_db,
        "SELECT h.hospcode, h.name FROM channel_hospitals ch JOIN hospitals h ON h.hospcode = ch.hospcode"
        " WHERE ch.channel_id = ? ORDER BY ch.position",
        {channelId});
    while (h.next()) {
        codes.append(h.text(0));
        names.append(h.text(1));
    }
    return QJsonObject{
        {QStringLiteral("subscribeId"), s.integer(0)},
        {QStringLiteral("googleUserId"), s.integer(1)},
        {QStringLiteral("creater"), s.integer(2)},
        {QStringLiteral("channelId"), channelId},
        {QStringLiteral("channelName"), s.text(4)},
        {QStringLiteral("channelTopic"), s.text(5)},
        {QStringLiteral("channelTypeId"), s.integer(6)},
        {QStringLiteral("unreadMessageId"), optionalText(s.optionalText(7))},
        {QStringLiteral("lastMessageId"), optionalText(s.optionalText(8))},
        {QStringLiteral("lastMessageContent"), optionalText(s.optionalText(9))},
        {QStringLiteral("lastReadMessageId"), optionalText(s.optionalText(10))},
        {QStringLiteral("unreadCount"), s.integer(11)},
        {QStringLiteral("subscribeCount"), subscribeCount(channelId)},
        {QStringLiteral("createdAt"), isoUtc(s.integer(12))},
        {QStringLiteral("updatedAt"), isoUtc(s.integer(13))},
        {QStringLiteral("hospcodes"), codes},
        {QStringLiteral("hospnames"), names},
    };
}

// Builds the notice as it goes to the feed and to the channel's topic. The channel topic and type
// are joined in from the current channel row. An unknown id gives an empty object; a notice marked
// deleted is still returned, with its flag set.
QJsonObject BackendStore::messageJson(const QString &id) {
    sql::Statement s(
        m_db,
        "SELECT m.id, m.title, m.content, m.image_path, m.content_type, m.channel_id, c.topic, c.type_id,"
        " m.sender, m.is_deleted, m.created_at, m.updated_at"
        " FROM messages m JOIN channels c ON c.channel_id = m.channel_id WHERE m.id = ?",
        {id});
    if (!s.next())
        return {};
    // The token is JSON null and the receiver list is empty in each notice; the keys are present
    // so that the record has its full set of members.
    return QJsonObject{
        {QStringLiteral("id"), s.text(0)},
        {QStringLiteral("title"), optionalText(s.optionalText(1))},
        {QStringLiteral("content"), s.text(2)},
        {QStringLiteral("imagePath"), optionalText(s.optionalText(3))},
        {QStringLiteral("contentType"), s.text(4)},
        {QStringLiteral("token"), QJsonValue()},
        {QStringLiteral("channelId"), s.integer(5)},
        {QStringLiteral("channelTopic"), s.text(6)},
        {QStringLiteral("channelTypeId"), s.integer(7)},
        {QStringLiteral("sender"), s.integer(8)},
        {QStringLiteral("receiver"), QJsonArray()},
        {QStringLiteral("isDeleted"), s.integer(9) != 0},
        {QStringLiteral("createdAt"), isoUtc(s.integer(10))},
        {QStringLiteral("updatedAt"), isoUtc(s.integer(11))},
        {QStringLiteral("senderInfo"), senderInfo(s.integer(8))},
    };
}

// Rules -----------------------------------------------------------------------------------------

void BackendStore::requireUser(qint64 userId) {
    // Turns an unknown id into a 404 before any row refers to it; otherwise the foreign key would
    // be the first thing to object.
    if (m_db.scalar("SELECT count(*) FROM users WHERE google_user_id = ?", {userId}) == 0)
        throw notFound(QStringLiteral("no user with googleUserId %1").arg(userId));
}

// The user id in a request is checked against the session's user, not used in its place. A
// mismatch is therefore reported as 403 rather than silently answered for the caller.
void BackendStore::requireSelf(qint64 caller, qint64 userId) {
    if (caller != userId)
        throw forbidden(QStringLiteral("the token belongs to another user than %1").arg(userId));
}

// Admits approved followers and the creator. The creator is named separately because creating a
// channel adds no subscribes row for him. A user whose request is still waiting is refused.
void BackendStore::requireMember(qint64 userId, qint64 channelId) {
    // createrOf knows open channels alone, so a closed channel is reported as 404 like one that
    // never existed.
    const auto creater = createrOf(channelId);
    if (!creater)
        throw notFound(QStringLiteral("no channel %1").arg(channelId));
    if (!isFollower(userId, channelId) && *creater != userId)
        throw forbidden(QStringLiteral("user %1 does not follow channel %2").arg(userId).arg(channelId));
}

bool BackendStore::canSee(qint64 userId, qint64 channelId) {
    // The visibility condition numbers the user as ?1, so the channel has to be ?2 and the values
    // must stay in that order. Its alternatives are already in parentheses, which is why it can
    // follow an AND.
    return m_db.scalar(
               (std::string("SELECT count(*) FROM channels c WHERE c.channel_id = ?2 AND ") + kVisible)
                   .c_str(),
               {userId, channelId}) > 0;
}

// False for a waiting request. The channel's own state is not looked at here.
bool BackendStore::isFollower(qint64 userId, qint64 channelId) {
    return m_db.scalar("SELECT count(*) FROM subscribes WHERE google_user_id = ? AND channel_id = ? AND "
                       "is_wait_approve = 0",
                       {userId, channelId}) > 0;
}

// Doubles as the test for an open channel: an empty optional means the channel is unknown or
// disabled. Callers must check the result before dereferencing it.
std::optional<qint64> BackendStore::createrOf(qint64 channelId) {
    sql::Statement s(m_db, "SELECT creater FROM channels WHERE channel_id = ? AND is_disabled = 0",
                     {channelId});
    if (!s.next())
        return std::nullopt;
    return s.integer(0);
}

// Alerts of each kind go to one shared topic and carry a fresh id. The payload has to name the
// users concerned, since the topic does not tell them apart.
void BackendStore::publishAlert(const QString &alertType, const QJsonObject &data) {
    m_outbox.append({QStringLiteral("topic/alert-notification"),
                     QJsonObject{{QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                 {QStringLiteral("alertType"), alertType},
                                 {QStringLiteral("createdAt"), isoUtc(nowMs())},
                                 {QStringLiteral("data"), data}}});
}

// The count is read at this moment, so the call has to come after the rows have changed; called
// earlier it would announce the old number.
void BackendStore::publishSubscribeCount(qint64 channelId) {
    m_outbox.append({QStringLiteral("topic/subscribe-count"),
                     QJsonObject{{QStringLiteral("channelId"), channelId},
                                 {QStringLiteral("subscribeCount"), subscribeCount(channelId)}}});
}

// Shared by the request, the approval and the rejection of joining, which differ in alert type and
// in the waiting flag. The channel must be open: createrOf is dereferenced without a test, and
// follow and unfollow have both checked it beforehand.
QJsonObject BackendStore::joinRequestPayload(qint64 subscribeId, qint64 channelId, qint64 requester,
                                             bool waiting) {
    // Of this record, withChannel copies just the id, name, topic and type, so the requester's
    // subscription state does not reach the alert.
    const QJsonObject channel = channelJson(channelId, requester);
    const QJsonObject user = senderInfo(requester);
    return withChannel(channel,
                       QJsonObject{
                           {QStringLiteral("subscribeId"), subscribeId},
                           {QStringLiteral("userId"), requester},
                           {QStringLiteral("createdAt"), isoUtc(nowMs())},
                           {QStringLiteral("isWaitApprove"), waiting},
                           {QStringLiteral("createrId"), *createrOf(channelId)},
                           {QStringLiteral("requesterNameTh"), user.value(QStringLiteral("displayNameTh"))},
                           {QStringLiteral("requesterNameEn"), user.value(QStringLiteral("displayNameEn"))},
                       });
}

QString BackendStore::nextMessageId(qint64 atMs) {
    // Ids sort as text in posting order: the posting second, then a counter.
    const qint64 next = m_db.scalar("SELECT coalesce(max(seq), 0) + 1 FROM messages");
    // Fixed widths make text order equal number order: 8 hex digits of seconds, then 16 of
    // counter. For 1700000000000 ms and counter 1 the id is 6553f100 followed by 0000000000000001.
    // An earlier posting time given by the caller sorts earlier, whatever its counter.
    return QStringLiteral("%1%2")
        .arg(quint32(atMs / 1000), 8, 16, QLatin1Char('0'))
        .arg(next, 16, 16, QLatin1Char('0'));
}

// The backend calls ----------------------------------------------------------------------------

QJsonObject BackendStore::sessionUser(qint64 userId) {
    // The user record plus a new session token in jwt. Each call adds a session, so this is not a
    // plain read.
    QJsonObject user = userJson(userId);
    user.insert(QStringLiteral("jwt"), issueSessionToken(userId));
    return user;
}

// Replaces the person's names and facilities by those sent and answers with the user record and a
// new token. The checks, the updates and the new session share one transaction, and the reply is
// built before the commit from the rows just written.
ApiAnswer BackendStore::signIn(const Person &person, const QString &nameTh, const QString &nameEn,
                               const QStringList &hospitalCodes) {
    sql::Transaction t(m_db);
    // The codes are tested before anything is written, which gives a 400 naming the bad code
    // instead of a foreign key error from the insert further down.
    for (const QString &code : hospitalCodes)
        if (m_db.scalar("SELECT count(*) FROM hospitals WHERE hospcode = ?", {code}) == 0)
            throw ApiError{400, QStringLiteral("unknown hospital code in hospitalCode: %1").arg(code)};
    sql::Statement(m_db, "UPDATE users SET display_name_th = ?, display_name_en = ? WHERE google_user_id = ?",
                   {nameTh, nameEn, person.userId})
        .run();
    // The old list is deleted as a whole, so a facility that is not sent again is lost. Visibility
    // of internal channels follows, as it depends on these rows.
    sql::Statement(m_db, "DELETE FROM user_hospitals WHERE user_id = ?", {person.userId}).run();
    int position = 0;
    // A code sent twice keeps its first place, but the counter still moves on: A, A, B are stored
    // as A at 0 and B at 2. The gap does no harm, because positions are used for sorting alone.
    for (const QString &code : hospitalCodes)
        sql::Statement(m_db,
                       "INSERT OR IGNORE INTO user_hospitals(user_id, hospcode, position) VALUES(?, ?, ?)",
                       {person.userId, code, position++})
            .run();
    QJsonObject user = userJson(person.userId);
    user.insert(QStringLiteral("jwt"), issueSessionToken(person.userId));
    // Members the client does not read travel along with the record.
    user.insert(QStringLiteral("providerId"), person.providerId);
    // Computed for the reply and not stored in the users row.
    user.insert(QStringLiteral("lastSignInAt"), isoUtc(nowMs()));
    t.commit();
    return one(user);
}

// Pages through the channels of one type that the user follows, latest activity first.
ApiAnswer BackendStore::subscribes(qint64 caller, qint64 userId, int typeId, PageRequest p,
                                   const QString &search) {
    requireSelf(caller, userId);
    // The count and the page share this text, so the total and the rows come from the same
    // condition. ?1 to ?3 belong to it; the page query adds ?4 and ?5. instr finds an empty,
    // non-NULL text at position 1, so an empty search matches each name. SQLite's own lower folds
    // ASCII letters alone.
    const char *where = " FROM subscribes s JOIN channels c ON c.channel_id = s.channel_id"
                        " WHERE s.google_user_id = ?1 AND s.is_wait_approve = 0 AND c.is_disabled = 0"
                        " AND c.type_id = ?2 AND instr(lower(c.name), lower(?3)) > 0";
    const qint64 total =
        m_db.scalar((std::string("SELECT count(*)") + where).c_str(), {userId, typeId, search});
    QJsonArray data;
    // A channel that has been quiet for long still moves to the top when the user has just joined
    // it. The id as second key gives equal times a fixed order; without it a row could show up on
    // two pages or on none.
    sql::Statement s(
        m_db,
        (std::string("SELECT s.subscribe_id") + where +
         " ORDER BY max(c.last_activity, s.created_at) DESC, s.subscribe_id DESC LIMIT ?4 OFFSET ?5")
            .c_str(),
        {userId, typeId, search, p.pageSize, p.offset()});
    while (s.next())
        data.append(subscribeJson(s.integer(0)));
    return page(data, total);
}

// Records how far the user has read. The unread count is taken from the client, so a value above 0
// can leave part of the notices unread.
ApiAnswer BackendStore::resetUnread(qint64 caller, qint64 channelId, qint64 userId,
                                    const QString &lastMessageId, const QString &lastMessageContent,
                                    qint64 unreadCount) {
    Q_UNUSED(lastMessageContent); // the channel's own latest notice stays its preview
    requireSelf(caller, userId);
    sql::Transaction t(m_db);
    // A waiting request matches too, as the flag is not part of the condition. No row at all gives
    // 404.
    sql::Statement s(m_db, "SELECT subscribe_id FROM subscribes WHERE google_user_id = ? AND channel_id = ?",
                     {userId, channelId});
    if (!s.next())
        throw notFound(QStringLiteral("user %1 does not follow channel %2").arg(userId).arg(channelId));
    const qint64 subscribeId = s.integer(0);
    // An empty id is allowed and skips the check. A given id must belong to this very channel, or
    // the reading mark would point into another feed.
    if (!lastMessageId.isEmpty() &&
        m_db.scalar("SELECT count(*) FROM messages WHERE id = ? AND channel_id = ?",
                    {lastMessageId, channelId}) == 0)
        throw notFound(QStringLiteral("no notice %1 in channel %2").arg(lastMessageId).arg(channelId));
    // nullif turns an empty id into NULL and coalesce then keeps the old reading mark, so a call
    // without an id resets the count alone. The first-unread mark is cleared in either case, and
    // the next notice posted sets it again.
    sql::Statement(m_db,
                   "UPDATE subscribes SET unread_count = ?, last_read_message_id = coalesce(nullif(?, ''),"
                   " last_read_message_id), unread_message_id = NULL, updated_at = ? WHERE subscribe_id = ?",
                   {unreadCount, lastMessageId, nowMs(), subscribeId})
        .run();
    // Read back after the update and inside the transaction, so the reply shows the new count and
    // mark.
    const QJsonObject data = subscribeJson(subscribeId);
    t.commit();
    return one(data);
}

// Pages through the open channels of one type that the user may see, followed or not; channelJson
// then marks each with the user's own state.
ApiAnswer BackendStore::directory(qint64 caller, qint64 userId, int typeId, PageRequest p,
                                  const QString &search) {
    requireSelf(caller, userId);
    // The visibility condition takes ?1 as the user, so type and search have to start at ?2. It
    // also excludes closed channels, which is why no is_disabled test is added here.
    const std::string where = std::string(" FROM channels c WHERE ") + kVisible +
                              " AND c.type_id = ?2 AND instr(lower(c.name), lower(?3)) > 0";
    const qint64 total = m_db.scalar(("SELECT count(*)" + where).c_str(), {userId, typeId, search});
    QJsonArray data;
    // Newest channels first. Activity plays no part, so a new notice does not move rows between
    // pages as it does in the list of followed channels.
    sql::Statement s(m_db,
                     ("SELECT c.channel_id" + where +
                      " ORDER BY c.created_at DESC, c.channel_id DESC"
                      " LIMIT ?4 OFFSET ?5")
                         .c_str(),
                     {userId, typeId, search, p.pageSize, p.offset()});
    while (s.next())
        data.append(channelJson(s.integer(0), userId));
    return page(data, total);
}

// Serves three acts: the creator approves another user's request, a user asks to join, or a user
// follows directly. Which one it is depends on whether caller and user are the same, then on
// isWaitApprove. A user who already follows gets 200 and no messages; the other successful paths
// answer 201.
ApiAnswer BackendStore::follow(qint64 caller, qint64 userId, qint64 channelId, bool isWaitApprove) {
    sql::Transaction t(m_db);
    requireUser(userId);
    const auto creater = createrOf(channelId);
    // A channel the user may not see gets the same 404 as an unknown one, so the answer does not
    // reveal that it exists.
    if (!creater || !canSee(userId, channelId))
        throw notFound(QStringLiteral("no channel %1 for user %2").arg(channelId).arg(userId));
    sql::Statement existing(
        m_db,
        "SELECT subscribe_id, is_wait_approve FROM subscribes WHERE google_user_id = ? AND"
        " channel_id = ?",
        {userId, channelId});
    // The row decides the course below: none, waiting, or already following. The id and the flag
    // are read just when there is a row, with 0 and false standing in otherwise.
    const bool hasRow = existing.next();
    const qint64 rowId = hasRow ? existing.integer(0) : 0;
    const bool waiting = hasRow && existing.integer(1) != 0;
    const qint64 now = nowMs();

    // From here on the caller acts for someone else. The sole thing allowed is the creator turning
    // a waiting request into a follow; without a request even the creator cannot add a user.
    if (caller != userId) {
        // The channel's creator approves a waiting join request.
        if (caller != *creater)
            throw forbidden(QStringLiteral("only the channel's creator may add another user"));
        if (!waiting || isWaitApprove)
            throw notFound(
                QStringLiteral("user %1 has no join request for channel %2").arg(userId).arg(channelId));
        sql::Statement(m_db,
                       "UPDATE subscribes SET is_wait_approve = 0, updated_at = ? WHERE subscribe_id = ?",
                       {now, rowId})
            .run();
        // The alert tells the requester, while the count message is for all who show the channel.
        // The count comes after the update, so it already includes the new follower.
        publishAlert(QStringLiteral("APPROVE_JOIN_CHANNEL"),
                     joinRequestPayload(rowId, channelId, userId, false));
        publishSubscribeCount(channelId);
        const QJsonObject data = subscribeJson(rowId);
        t.commit();
        return one(data, 201);
    }

    // Tested before isWaitApprove, so asking to join a channel one already follows does not turn
    // the follow back into a request.
    if (hasRow && !waiting) // already following: nothing changes
        return one(subscribeJson(rowId), 200);

    // Three things must hold: the channel asks for approval, the caller is not its creator, and
    // there is no invitation. An invited user therefore joins at once, even where others have to
    // wait.
    const bool needsApproval =
        channelJson(channelId, userId).value(QStringLiteral("isReqApprove")).toBool() && caller != *creater &&
        m_db.scalar("SELECT count(*) FROM invitations WHERE channel_id = ? AND user_id = ?",
                    {channelId, userId}) == 0;
    // A request is filed whenever the client asks for one, also when approval is not needed. The
    // follower count is not published, because waiting rows are not part of it.
    if (isWaitApprove) {
        // A repeated request keeps the waiting row, as a second insert would break the unique pair
        // of user and channel. The alert to the creator is still sent again.
        if (!hasRow) {
            sql::Statement(
                m_db,
                "INSERT INTO subscribes(google_user_id, channel_id, is_wait_approve, created_at, updated_at)"
                " VALUES(?, ?, 1, ?, ?)",
                {userId, channelId, now, now})
                .run();
        }
        // For a new row the id has to be taken before any other insert on this connection.
        const qint64 id = hasRow ? rowId : m_db.lastInsertId();
        publishAlert(QStringLiteral("REQUEST_JOIN_CHANNEL"), joinRequestPayload(id, channelId, userId, true));
        const QJsonObject data = subscribeJson(id);
        t.commit();
        return one(data, 201);
    }
    // Reached just by a user who did not ask to wait, so the message says what to send instead.
    if (needsApproval)
        throw forbidden(QStringLiteral("channel %1 needs its creator's approval: send isWaitApprove true")
                            .arg(channelId));
    qint64 id = rowId;
    // A user with a waiting request who may now follow directly, for example after an invitation,
    // has the row switched over. It keeps its subscribe id and its creation time.
    if (hasRow) {
        sql::Statement(m_db,
                       "UPDATE subscribes SET is_wait_approve = 0, updated_at = ? WHERE subscribe_id = ?",
                       {now, rowId})
            .run();
    } else {
        sql::Statement(
            m_db,
            "INSERT INTO subscribes(google_user_id, channel_id, is_wait_approve, created_at, updated_at)"
            " VALUES(?, ?, 0, ?, ?)",
            {userId, channelId, now, now})
            .run();
        id = m_db.lastInsertId();
    }
    publishSubscribeCount(channelId);
    const QJsonObject data = subscribeJson(id);
    t.commit();
    return one(data, 201);
}

// Removes a subscribes row in one of two roles: the creator declines a waiting request, or users
// take back their own follow or request. The flag chooses the role, so a creator who wants to
// remove a real follower has to use removeMember.
ApiAnswer BackendStore::unfollow(qint64 caller, qint64 userId, qint64 channelId, bool declineRequest) {
    sql::Transaction t(m_db);
    const auto creater = createrOf(channelId);
    if (!creater)
        throw notFound(QStringLiteral("no channel %1").arg(channelId));
    sql::Statement existing(
        m_db,
        "SELECT subscribe_id, is_wait_approve FROM subscribes WHERE google_user_id = ? AND"
        " channel_id = ?",
        {userId, channelId});
    // One lookup serves both roles, before any right is checked. A user with no row gets 404 even
    // when the caller would have been refused anyway.
    if (!existing.next())
        throw notFound(QStringLiteral("user %1 does not follow channel %2").arg(userId).arg(channelId));
    const qint64 rowId = existing.integer(0);
    const bool waiting = existing.integer(1) != 0;
    if (declineRequest) {
        if (caller != *creater)
            throw forbidden(QStringLiteral("only the channel's creator may decline a join request"));
        // A real follow is not touched by a decline; it is answered as if there were no request.
        if (!waiting)
            throw notFound(
                QStringLiteral("user %1 has no join request for channel %2").arg(userId).arg(channelId));
        const QJsonObject payload = joinRequestPayload(rowId, channelId, userId, false);
        // The row is deleted, not marked, so the user can send a new request later.
        sql::Statement(m_db, "DELETE FROM subscribes WHERE subscribe_id = ?", {rowId}).run();
        publishAlert(QStringLiteral("REJECT_JOIN_CHANNEL"), payload);
    } else {
        requireSelf(caller, userId);
        sql::Statement(m_db, "DELETE FROM subscribes WHERE subscribe_id = ?", {rowId}).run();
        // A request that was waiting never counted as a follower, so withdrawing it changes no
        // number and nothing is announced.
        if (!waiting)
            publishSubscribeCount(channelId);
    }
    t.commit();
    return one(
        QJsonObject{{QStringLiteral("channelId"), channelId}, {QStringLiteral("googleUserId"), userId}});
}

// Pages through the user's own facilities with their names, in the order given at sign-in.
ApiAnswer BackendStore::hospcodes(qint64 caller, qint64 userId, PageRequest p) {
    requireSelf(caller, userId);
    const qint64 total = m_db.scalar("SELECT count(*) FROM user_hospitals WHERE user_id = ?", {userId});
    QJsonArray data;
    // The join cannot lose rows against the total above, because each code in user_hospitals
    // refers to a hospital.
    sql::Statement s(
        m_db,
        "SELECT h.hospcode, h.name FROM user_hospitals uh JOIN hospitals h ON h.hospcode = uh.hospcode"
        " WHERE uh.user_id = ? ORDER BY uh.position LIMIT ? OFFSET ?",
        {userId, p.pageSize, p.offset()});
    while (s.next())
        data.append(
            QJsonObject{{QStringLiteral("hospcode"), s.text(0)}, {QStringLiteral("name"), s.text(1)}});
    return page(data, total);
}

// Finds people of the given facilities who can be invited. It leaves out the inviter, people
// without a Provider ID and, when a channel is named, people who already have a row in it,
// including those still waiting for approval.
ApiAnswer BackendStore::usersToInvite(qint64 caller, qint64 creater, const QStringList &codes,
                                      const QString &search, PageRequest p, std::optional<qint64> channelId) {
    requireSelf(caller, creater);
    // Followers and the creator pass. For an unknown or closed channel createrOf is empty, and an
    // empty optional never equals the caller, so that case ends in 403 too.
    if (channelId && !isFollower(caller, *channelId) && createrOf(*channelId) != caller)
        throw forbidden(QStringLiteral("only members of channel %1 may invite to it").arg(*channelId));
    // The facility codes travel as one text; they are matched one by one, never pasted into SQL.
    const QString joined = QLatin1Char(',') + codes.join(QLatin1Char(',')) + QLatin1Char(',');
    const char *where = " FROM users u WHERE u.google_user_id <> ?1 AND u.provider_id IS NOT NULL"
                        " AND EXISTS(SELECT 1 FROM user_hospitals uh WHERE uh.user_id = u.google_user_id"
                        "            AND instr(?2, ',' || uh.hospcode || ',') > 0)"
                        " AND (instr(lower(coalesce(u.display_name_th, '')), lower(?3)) > 0"
                        "      OR instr(lower(coalesce(u.display_name_en, '')), lower(?3)) > 0)"
                        " AND (?4 IS NULL OR NOT EXISTS(SELECT 1 FROM subscribes s WHERE s.channel_id = ?4"
                        "      AND s.google_user_id = u.google_user_id))";
    // An invalid QVariant stands for no channel; the condition ?4 IS NULL then switches the
    // exclusion off, so one query text serves both cases.
    const QVariant channel = channelId ? QVariant(*channelId) : QVariant();
    const qint64 total =
        m_db.scalar((std::string("SELECT count(*)") + where).c_str(), {creater, joined, search, channel});
    QJsonArray data;
    // People are listed by Thai name in the database's own text order. userJson is then called for
    // each row of the page.
    sql::Statement s(
        m_db,
        (std::string("SELECT u.google_user_id") + where + " ORDER BY u.display_name_th LIMIT ?5 OFFSET ?6")
            .c_str(),
        {creater, joined, search, channel, p.pageSize, p.offset()});
    while (s.next())
        data.append(userJson(s.integer(0)));
    return page(data, total);
}

// Checks the fields, stores the channel and invites the receivers. A createdAtMs of 0 means now.
// The creator gets no subscribes row, so a new channel starts with no followers.
ApiAnswer BackendStore::createChannel(qint64 caller, const NewChannel &c, qint64 createdAtMs) {
    requireSelf(caller, c.creater);
    if (c.name.trimmed().isEmpty())
        throw ApiError{400, QStringLiteral("channelName is empty")};
    if (c.description.trimmed().isEmpty())
        throw ApiError{400, QStringLiteral("channelDesc is empty")};
    // "topic/" has 6 characters, so a size of 6 would mean no name after it. The two names refused
    // here are the topics used for counts and alerts; a channel on one of them would mix its
    // notices with those messages.
    if (!c.topic.startsWith(QLatin1String("topic/")) || c.topic.size() <= 6 ||
        c.topic == QLatin1String("topic/subscribe-count") ||
        c.topic == QLatin1String("topic/alert-notification"))
        throw ApiError{400,
                       QStringLiteral("channelTopic must be \"topic/\" followed by a name of the channel")};
    if (c.typeId != 1 && c.typeId != 2)
        throw ApiError{400, QStringLiteral("channelTypeId must be 1 (public) or 2 (internal)")};
    // For an internal channel the facilities are what makes it visible to people beyond its
    // creator, its followers and those invited.
    if (c.typeId == 2 && c.hospcodes.isEmpty())
        throw ApiError{400, QStringLiteral("an internal channel needs at least one code in hospcodes")};
    sql::Transaction t(m_db);
    requireUser(c.creater);
    // The query does not look at is_disabled, so the topic of a closed channel stays taken. The
    // UNIQUE column would refuse it as well, but without a 409 and a clear text.
    if (m_db.scalar("SELECT count(*) FROM channels WHERE topic = ?", {c.topic}) > 0)
        throw ApiError{409, QStringLiteral("channelTopic %1 is taken by another channel").arg(c.topic)};
    for (const QString &code : c.hospcodes)
        if (m_db.scalar("SELECT count(*) FROM hospitals WHERE hospcode = ?", {code}) == 0)
            throw ApiError{400, QStringLiteral("unknown code in hospcodes: %1").arg(code)};
    // Receivers are tested before the channel is stored, so an unknown one stops the call while
    // there is nothing to undo.
    for (qint64 id : c.receivers)
        requireUser(id);
    const qint64 at = createdAtMs ? createdAtMs : nowMs();
    // last_activity starts at the creation time, which gives a channel without notices a place in
    // the lists sorted by activity.
    sql::Statement(
        m_db,
        "INSERT INTO channels(name, topic, description, type_id, is_req_approve, creater, created_at,"
        " last_activity) VALUES(?, ?, ?, ?, ?, ?, ?, ?)",
        {c.name, c.topic, c.description, c.typeId, c.isReqApprove, c.creater, at, at})
        .run();
    const qint64 channelId = m_db.lastInsertId();
    // Codes sent for a public channel are checked above but not stored. A code sent twice is
    // stored once, at its first position.
    if (c.typeId == 2) {
        int position = 0;
        for (const QString &code : c.hospcodes)
            sql::Statement(
                m_db,
                "INSERT OR IGNORE INTO channel_hospitals(channel_id, hospcode, position) VALUES(?, ?, ?)",
                {channelId, code, position++})
                .run();
    }
    // Committed here because inviteUsers opens a transaction of its own. Should the invitation
    // fail after this point, the channel already exists.
    t.commit();
    if (!c.receivers.isEmpty()) {
        ApiAnswer invited = inviteUsers(caller, channelId, caller, c.receivers);
        Q_UNUSED(invited);
    }
    return one(channelJson(channelId, caller), 201);
}

// Stores invitations and announces them in one alert that lists the receivers. An invitation makes
// the channel visible to the user and lets him follow without approval; it does not make him a
// follower.
ApiAnswer BackendStore::inviteUsers(qint64 caller, qint64 channelId, qint64 inviterId,
                                    const QList<qint64> &userIds) {
    requireSelf(caller, inviterId);
    sql::Transaction t(m_db);
    const auto creater = createrOf(channelId);
    if (!creater)
        throw notFound(QStringLiteral("no channel %1").arg(channelId));
    // The creator is admitted by id, since he need not have a subscribes row.
    if (inviterId != *creater && !isFollower(inviterId, channelId))
        throw forbidden(QStringLiteral("only members of channel %1 may invite to it").arg(channelId));
    QSet<qint64> seen;
    QJsonArray receivers;
    // The inviter himself and repeated ids are skipped. With inviter 5 and the list 7, 5, 7, just
    // 7 is stored and announced. An unknown id stops the call before the commit.
    for (qint64 id : userIds) {
        requireUser(id);
        if (id == inviterId || seen.contains(id))
            continue;
        seen.insert(id);
        // REPLACE lets a user be invited again: the row then carries the latest inviter and time
        // instead of failing on the primary key.
        sql::Statement(m_db,
                       "INSERT OR REPLACE INTO invitations(channel_id, user_id, inviter_id, created_at)"
                       " VALUES(?, ?, ?, ?)",
                       {channelId, id, inviterId, nowMs()})
            .run();
        receivers.append(id);
    }
    const QJsonObject channel = channelJson(channelId, inviterId);
    // When skipping has left no one, for example because the inviter named just himself, no alert
    // is sent, but the call still succeeds with the channel record.
    if (!receivers.isEmpty()) {
        const QJsonObject inviter = senderInfo(inviterId);
        publishAlert(
            QStringLiteral("INVITE_JOIN_CHANNEL"),
            withChannel(
                channel,
                QJsonObject{
                    {QStringLiteral("subscribeCount"), channel.value(QStringLiteral("subscribeCount"))},
                    {QStringLiteral("receivers"), receivers},
                    {QStringLiteral("inviterId"), inviterId},
                    {QStringLiteral("inviterNameTH"), inviter.value(QStringLiteral("displayNameTh"))},
                    {QStringLiteral("inviterNameEN"), inviter.value(QStringLiteral("displayNameEn"))},
                    // Not answered yet: the receiver's inbox offers to join or decline.
                    {QStringLiteral("isSubscribed"), QJsonValue()},
                    {QStringLiteral("isReqApprove"), channel.value(QStringLiteral("isReqApprove"))},
                }));
    }
    t.commit();
    return one(channel);
}

// Pages through a channel's notices, newest first, for its followers and its creator.
ApiAnswer BackendStore::messages(qint64 caller, qint64 userId, qint64 channelId, PageRequest p,
                                 const QString &search) {
    requireSelf(caller, userId);
    requireMember(userId, channelId);
    // The search covers content and title. coalesce guards the title, which may be NULL: NULL in
    // the comparison would not be true. Notices marked deleted are counted neither here nor in the
    // page.
    const char *where =
        " FROM messages WHERE channel_id = ?1 AND is_deleted = 0"
        " AND (instr(lower(content), lower(?2)) > 0 OR instr(lower(coalesce(title, '')), lower(?2)) > 0)";
    const qint64 total = m_db.scalar((std::string("SELECT count(*)") + where).c_str(), {channelId, search});
    QJsonArray data;
    // Sorted by seq, the order of insertion, and not by creation time, so a notice stored with an
    // earlier time still comes first if it was added last.
    sql::Statement s(m_db,
                     (std::string("SELECT id") + where + " ORDER BY seq DESC LIMIT ?3 OFFSET ?4").c_str(),
                     {channelId, search, p.pageSize, p.offset()});
    while (s.next())
        data.append(messageJson(s.text(0)));
    return page(data, total);
}

// Gives the creator the channel's one group token, making it on the first request. The status
// tells the two cases apart: 201 when made, 200 when it was there.
ApiAnswer BackendStore::groupToken(qint64 caller, qint64 channelId) {
    sql::Transaction t(m_db);
    const auto creater = createrOf(channelId);
    if (!creater)
        throw notFound(QStringLiteral("no channel %1").arg(channelId));
    if (*creater != caller)
        throw forbidden(QStringLiteral("only the channel's creator may have its group token"));
    int status = 200;
    if (m_db.scalar("SELECT count(*) FROM group_tokens WHERE channel_id = ?", {channelId}) == 0) {
        QByteArray random(24, Qt::Uninitialized);
        // 24 bytes are 6 words of 32 bits. As 24 is a multiple of 3, the Base64 text is 32
        // characters long and has no padding to strip.
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(random.data()), random.size() / 4);
        sql::Statement(
            m_db,
            "INSERT INTO group_tokens(id, token, sender_user_id, channel_id, created_at, updated_at)"
            " VALUES(?, ?, ?, ?, ?, ?)",
            {QUuid::createUuid().toString(QUuid::WithoutBraces),
             QString::fromLatin1(random.toBase64(QByteArray::Base64UrlEncoding)), caller, channelId, nowMs(),
             nowMs()})
            .run();
        status = 201;
    }
    // Read back in both cases, so a new token and an existing one give the same record. The row is
    // certain to exist at this point, so the result of next() needs no test.
    sql::Statement s(
        m_db,
        "SELECT id, token, sender_user_id, created_at, updated_at FROM group_tokens WHERE channel_id = ?",
        {channelId});
    s.next();
    // channelId is sent as a list with one entry, and the two time keys are spelled createAt and
    // updateAt, unlike in the other records.
    const QJsonObject token{
        {QStringLiteral("id"), s.text(0)},
        {QStringLiteral("token"), s.text(1)},
        {QStringLiteral("senderUserId"), s.integer(2)},
        {QStringLiteral("channelId"), QJsonArray{channelId}},
        {QStringLiteral("createAt"), isoUtc(s.integer(3))},
        {QStringLiteral("updateAt"), isoUtc(s.integer(4))},
        {QStringLiteral("isGroupToken"), true},
    };
    t.commit();
    return one(token, status);
}

// Pages through a channel's followers in the order they subscribed. The creator appears just if he
// follows the channel himself.
ApiAnswer BackendStore::members(qint64 caller, qint64 channelId, qint64 userId, PageRequest p,
                                const QString &search) {
    requireSelf(caller, userId);
    requireMember(userId, channelId);
    // A row with a waiting request is not a member. A name matches in either language, and a
    // missing name is treated as empty text instead of making the condition NULL.
    const char *where = " FROM subscribes s JOIN users u ON u.google_user_id = s.google_user_id"
                        " WHERE s.channel_id = ?1 AND s.is_wait_approve = 0"
                        " AND (instr(lower(coalesce(u.display_name_th, '')), lower(?2)) > 0"
                        "      OR instr(lower(coalesce(u.display_name_en, '')), lower(?2)) > 0)";
    const qint64 total = m_db.scalar((std::string("SELECT count(*)") + where).c_str(), {channelId, search});
    QJsonArray data;
    sql::Statement s(
        m_db,
        (std::string("SELECT u.google_user_id") + where + " ORDER BY s.subscribe_id LIMIT ?3 OFFSET ?4")
            .c_str(),
        {channelId, search, p.pageSize, p.offset()});
    while (s.next())
        data.append(userJson(s.integer(0)));
    return page(data, total);
}

// Closes a channel for good: the row and its notices stay, marked as disabled, while subscriptions
// and invitations are deleted. From then on createrOf no longer finds it, so the other calls
// report it as unknown.
ApiAnswer BackendStore::disableChannel(qint64 caller, qint64 channelId, qint64 userId) {
    requireSelf(caller, userId);
    sql::Transaction t(m_db);
    const auto creater = createrOf(channelId);
    if (!creater)
        throw notFound(QStringLiteral("no channel %1").arg(channelId));
    if (*creater != caller)
        throw forbidden(QStringLiteral("only the channel's creator may close channel %1").arg(channelId));
    // The record and the list of receivers must be taken before the deletes below; afterwards the
    // count would be 0 and there would be no one to address.
    const QJsonObject channel = channelJson(channelId, caller);
    QJsonArray receivers;
    sql::Statement s(m_db,
                     "SELECT google_user_id FROM subscribes WHERE channel_id = ? AND is_wait_approve = 0 "
                     "ORDER BY subscribe_id",
                     {channelId});
    // Just approved followers are told. Users whose request was still waiting lose it without
    // being listed here.
    while (s.next())
        receivers.append(s.integer(0));
    const QJsonObject admin = senderInfo(caller);
    sql::Statement(m_db, "UPDATE channels SET is_disabled = 1 WHERE channel_id = ?", {channelId}).run();
    sql::Statement(m_db, "DELETE FROM subscribes WHERE channel_id = ?", {channelId}).run();
    sql::Statement(m_db, "DELETE FROM invitations WHERE channel_id = ?", {channelId}).run();
    publishAlert(
        QStringLiteral("ADMIN_REMOVE_CHANNEL"),
        withChannel(channel,
                    QJsonObject{
                        {QStringLiteral("createdAt"), channel.value(QStringLiteral("createdAt"))},
                        {QStringLiteral("subscribeCount"), channel.value(QStringLiteral("subscribeCount"))},
                        {QStringLiteral("channelDesc"), channel.value(QStringLiteral("channelDesc"))},
                        {QStringLiteral("receivers"), receivers},
                        {QStringLiteral("creater"), caller},
                        {QStringLiteral("isReqApprove"), channel.value(QStringLiteral("isReqApprove"))},
                        {QStringLiteral("adminNameEn"), admin.value(QStringLiteral("displayNameEn"))},
                        {QStringLiteral("adminNameTh"), admin.value(QStringLiteral("displayNameTh"))},
                    }));
    t.commit();
    // Answers with the record as it was before closing, including the old follower count.
    return one(channel);
}

// Lets the creator take a follower out. There is no separate user id to compare with the session:
// the caller is checked directly against the channel's creator.
ApiAnswer BackendStore::removeMember(qint64 caller, qint64 memberId, qint64 channelId) {
    sql::Transaction t(m_db);
    const auto creater = createrOf(channelId);
    if (!creater)
        throw notFound(QStringLiteral("no channel %1").arg(channelId));
    if (*creater != caller)
        throw forbidden(QStringLiteral("only the channel's creator may remove members"));
    if (memberId == caller)
        throw ApiError{400, QStringLiteral("the creator cannot remove himself; close the channel instead")};
    // A waiting request is not a membership and gives 404; it has to be declined through unfollow.
    if (!isFollower(memberId, channelId))
        throw notFound(QStringLiteral("user %1 is not a member of channel %2").arg(memberId).arg(channelId));
    const QJsonObject channel = channelJson(channelId, caller);
    const QJsonObject admin = senderInfo(caller);
    sql::Statement(m_db, "DELETE FROM subscribes WHERE google_user_id = ? AND channel_id = ?",
                   {memberId, channelId})
        .run();
    // The invitation has to go as well. It would keep an internal channel visible to the removed
    // user and let him follow again without approval.
    sql::Statement(m_db, "DELETE FROM invitations WHERE user_id = ? AND channel_id = ?",
                   {memberId, channelId})
        .run();
    publishAlert(
        QStringLiteral("ADMIN_REMOVE_CHANNEL_MEMBER"),
        withChannel(channel,
                    QJsonObject{
                        {QStringLiteral("userId"), memberId},
                        {QStringLiteral("createdAt"), isoUtc(nowMs())},
                        {QStringLiteral("isWaitApprove"), false},
                        {QStringLiteral("createrId"), caller},
                        {QStringLiteral("adminNameTh"), admin.value(QStringLiteral("displayNameTh"))},
                        {QStringLiteral("adminNameEn"), admin.value(QStringLiteral("displayNameEn"))},
                    }));
    // Comes after the delete, so the number announced no longer includes the member.
    publishSubscribeCount(channelId);
    t.commit();
    return one(
        QJsonObject{{QStringLiteral("channelId"), channelId}, {QStringLiteral("googleUserId"), memberId}});
}

// Lists the open channels the user created, which are the ones postNotice will accept from him.
ApiAnswer BackendStore::pushTargets(qint64 caller, qint64 userId, PageRequest p, const QString &search) {
    requireSelf(caller, userId);
    // A channel's notices come from its creator.
    const char *where = " FROM channels c LEFT JOIN subscribes s ON s.channel_id = c.channel_id"
                        " AND s.google_user_id = ?1 WHERE c.creater = ?1 AND c.is_disabled = 0"
                        " AND instr(lower(c.name), lower(?2)) > 0";
    const qint64 total = m_db.scalar((std::string("SELECT count(*)") + where).c_str(), {userId, search});
    QJsonArray data;
    // The creator may not follow his own channel. The left join keeps such a channel in the list,
    // with a NULL subscribe id that is sent as JSON null.
    sql::Statement s(m_db,
                     (std::string("SELECT s.subscribe_id, c.channel_id, c.type_id, c.name, c.topic") + where +
                      " ORDER BY c.last_activity DESC, c.channel_id DESC LIMIT ?3 OFFSET ?4")
                         .c_str(),
                     {userId, search, p.pageSize, p.offset()});
    while (s.next())
        data.append(QJsonObject{
            {QStringLiteral("subscribeId"), s.isNull(0) ? QJsonValue() : QJsonValue(s.integer(0))},
            {QStringLiteral("channelId"), s.integer(1)},
            {QStringLiteral("channelTypeId"), s.integer(2)},
            {QStringLiteral("channelName"), s.text(3)},
            {QStringLiteral("channelTopic"), s.text(4)},
        });
    return page(data, total);
}

// Stores a notice, moves the channel's preview and the followers' unread marks, then queues the
// notice for the channel's topic. The sender has to be both the caller and the creator. The
// changes belong in one transaction, since the unread counts must match the notices stored.
ApiAnswer BackendStore::postNotice(qint64 caller, const NewNotice &n) {
    requireSelf(caller, n.sender);
    if (n.content.trimmed().isEmpty())
        throw ApiError{400, QStringLiteral("content is empty")};
    sql::Transaction t(m_db);
    const auto creater = createrOf(n.channelId);
    if (!creater)
        throw notFound(QStringLiteral("no channel %1").arg(n.channelId));
    if (*creater != n.sender)
        throw forbidden(QStringLiteral("only the channel's creator may post to channel %1").arg(n.channelId));
    QString title = n.title;
    // A notice without a title takes the channel's name as it is now; a later change of the name
    // would not reach it. The row exists, because createrOf has just found it.
    if (title.isEmpty()) {
        sql::Statement s(m_db, "SELECT name FROM channels WHERE channel_id = ?", {n.channelId});
        s.next();
        title = s.text(0);
    }
    // A time of 0 means now. The same value is used for the id, the notice, the channel's activity
    // and the followers' rows.
    const qint64 at = n.createdAtMs ? n.createdAtMs : nowMs();
    const QString id = nextMessageId(at);
    // The image path alone decides the type: with a path the notice is IMAGE, without one it is
    // TEXT and the path is stored as NULL.
    sql::Statement(
        m_db,
        "INSERT INTO messages(id, channel_id, title, content, image_path, content_type, sender, created_at,"
        " updated_at) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {id, n.channelId, title, n.content, n.imagePath.isEmpty() ? QVariant() : QVariant(n.imagePath),
         n.imagePath.isEmpty() ? QStringLiteral("TEXT") : QStringLiteral("IMAGE"), n.sender, at, at})
        .run();
    sql::Statement(m_db,
                   "UPDATE channels SET last_message_id = ?, last_message_content = ?, last_activity = ?"
                   " WHERE channel_id = ?",
                   {id, n.content, at, n.channelId})
        .run();
    // Every follower but the author has one more unread notice; the first unread one is remembered.
    sql::Statement(m_db,
                   "UPDATE subscribes SET unread_count = unread_count + 1,"
                   " unread_message_id = coalesce(unread_message_id, ?), updated_at = ?"
                   " WHERE channel_id = ? AND is_wait_approve = 0 AND google_user_id <> ?",
                   {id, at, n.channelId, n.sender})
        .run();
    // The author has seen his own notice, so his row is set to fully read, whatever was unread
    // before. If he does not follow the channel, no row matches and nothing happens.
    sql::Statement(
        m_db,
        "UPDATE subscribes SET last_read_message_id = ?, unread_count = 0, unread_message_id = NULL"
        " WHERE channel_id = ? AND google_user_id = ?",
        {id, n.channelId, n.sender})
        .run();
    // Built after the insert, as it reads the stored row; it also supplies the topic under which
    // the notice is queued.
    const QJsonObject message = messageJson(id);
    m_outbox.append({message.value(QStringLiteral("channelTopic")).toString(), message});
    t.commit();
    return one(message, 201);
}

// Writes a follow directly, without checking rights or visibility and without publishing anything.
// An existing row is left as it is, so a waiting request stays waiting.
void BackendStore::addFollower(qint64 userId, qint64 channelId, qint64 atMs) {
    sql::Statement(m_db,
                   "INSERT OR IGNORE INTO subscribes(google_user_id, channel_id, is_wait_approve, created_at,"
                   " updated_at) VALUES(?, ?, 0, ?, ?)",
                   {userId, channelId, atMs, atMs})
        .run();
}

// Lists the open channels with their creators and followers, by channel id. It is not limited to
// one user's view, and nothing is paged.
QList<BackendStore::ChannelInfo> BackendStore::channels() {
    QList<ChannelInfo> out;
    sql::Statement s(
        m_db, "SELECT channel_id, creater, name FROM channels WHERE is_disabled = 0 ORDER BY channel_id");
    while (s.next()) {
        ChannelInfo info{s.integer(0), s.integer(1), s.text(2), {}};
        // One query per channel, run while the outer statement is still in use. The creator
        // appears among the followers just if he follows.
        sql::Statement f(m_db,
                         "SELECT google_user_id FROM subscribes WHERE channel_id = ? AND is_wait_approve = 0",
                         {info.channelId});
        while (f.next())
            info.followers.append(f.integer(0));
        out.append(info);
    }
    return out;
}

// Counts for an overview of the data. People are those with a Provider ID, so the number can be
// lower than the number of users. Notices include those marked deleted and those of closed
// channels, and subscribes includes waiting requests.
QJsonObject BackendStore::summary() {
    return QJsonObject{
        {QStringLiteral("hospitals"), m_db.scalar("SELECT count(*) FROM hospitals")},
        {QStringLiteral("people"), m_db.scalar("SELECT count(*) FROM users WHERE provider_id IS NOT NULL")},
        {QStringLiteral("channels"), m_db.scalar("SELECT count(*) FROM channels WHERE is_disabled = 0")},
        {QStringLiteral("publicChannels"),
         m_db.scalar("SELECT count(*) FROM channels WHERE is_disabled = 0 AND type_id = 1")},
        {QStringLiteral("internalChannels"),
         m_db.scalar("SELECT count(*) FROM channels WHERE is_disabled = 0 AND type_id = 2")},
        {QStringLiteral("approvalChannels"),
         m_db.scalar("SELECT count(*) FROM channels WHERE is_disabled = 0 AND is_req_approve = 1")},
        {QStringLiteral("notices"), m_db.scalar("SELECT count(*) FROM messages")},
        {QStringLiteral("pictureNotices"),
         m_db.scalar("SELECT count(*) FROM messages WHERE image_path IS NOT NULL")},
        {QStringLiteral("subscribes"), m_db.scalar("SELECT count(*) FROM subscribes")},
    };
}

// A fingerprint of the data: two databases with equal rows in these tables give the same hex text.
// Sessions are left out, so issuing a token alone does not change it. Group tokens are included,
// and they are random.
QString BackendStore::digest() {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const char *table : {"hospitals", "users", "user_hospitals", "channels", "channel_hospitals",
                              "invitations", "subscribes", "messages", "group_tokens"}) {
        // The table name goes in first, so that equal rows in different tables do not hash alike.
        hash.addData(table);
        // Without a fixed order the same rows could be read in another sequence and change the
        // hash. The first two columns are enough to order each of these tables, as their primary
        // keys lie within them.
        sql::Statement s(m_db, (std::string("SELECT * FROM ") + table + " ORDER BY 1, 2").c_str());
        while (s.next()) {
            for (int i = 0; i < s.columnCount(); ++i) {
                // NULL gets a marker of its own, so that it differs from an empty text.
                hash.addData(s.isNull(i) ? QByteArrayView("\x01null") : QByteArrayView(s.text(i).toUtf8()));
                // The zero byte ends each value. Without it the columns "ab", "c" and "a", "bc"
                // would feed the same bytes to the hash. The length is given because the text
                // would otherwise end at the zero.
                hash.addData(QByteArrayView("\x00", 1));
            }
            hash.addData(QByteArrayView("\n"));
        }
    }
    return QString::fromLatin1(hash.result().toHex());
}
