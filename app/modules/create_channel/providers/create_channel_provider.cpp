/*
 * Builds the HTTP requests for facilities, invitable users, channel creation and invitations, and
 * turns each answer into records or an empty, failed or unknown outcome. Each method fills a query
 * or body, hands a lambda that makes the request to the inherited call(), awaits the response and
 * checks its status before reading data. The two methods that answer with a channel share one
 * parser, and creation derives the broker topic from the name. No state is kept between calls, so
 * the caller supplies the ids, filters and page every time.
 */
#include "create_channel_provider.h"
#include "core/log_file.h"

#include <QJsonArray>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcCreateChannelProvider, "CREATE CHANNEL PROVIDER")

namespace {

/// The white space that separates words of a name: the ASCII and Unicode spaces, tabs and line
/// breaks, listed here rather than left to a regular-expression engine's idea of white space.
bool isNameSpace(char32_t c) {
    switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
        return true;
    default:
        // The run U+2000 to U+200A is tested as a range; every other separator has its own case
        // above.
        return c >= 0x2000 && c <= 0x200A;
    }
}

// Capital letters are not accepted, so the text must be lower-cased first, as channelTopicOf does.
// A hyphen typed in the name is kept.
bool isTopicCharacter(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9') || (c >= 0x0E01 && c <= 0x0E59) || c == U'-';
}

/// The channel of an answer with the status @p expected; nothing (logged) otherwise.
std::optional<Channel> channelOf(const ApiResponse &response, int expected) {
    // The status must match exactly: a 200 where 201 is expected gives nothing. The object check
    // comes first because toObject() on any other JSON value yields an empty object instead of an
    // error.
    if (!response.hasStatus(expected) || !response.data().isObject()) {
        qCWarning(lcCreateChannelProvider).noquote() << QStringLiteral("Error: ") + response.statusText;
        return std::nullopt;
    }
    // A record that cannot be read ends here as an empty result, so the awaiting callers need no
    // handler for RecordError.
    try {
        return Channel::fromJson(response.data().toObject());
    } catch (const RecordError &e) {
        qCWarning(lcCreateChannelProvider).noquote() << QStringLiteral("Error: ") + e.message();
        return std::nullopt;
    }
}

} // namespace

// "My  Team_1" becomes "topic/my-team1": lower-cased, the two spaces give one hyphen and the
// underscore is dropped. Different names can therefore share a topic, as "A_B" and "ab" do.
QString channelTopicOf(const QString &name) {
    const QString lower = name.toLower();
    QString slug;
    bool inSpace = false;
    // Going by whole code points keeps a character outside the 16-bit range from being examined as
    // two surrogate halves.
    for (const char32_t c : lower.toUcs4()) {
        if (isNameSpace(c)) {
            if (!inSpace)
                slug += QLatin1Char('-');
            inSpace = true;
            continue;
        }
        // A dropped character still ends a run of spaces, so "a _ b" gives "a--b".
        inSpace = false;
        if (isTopicCharacter(c))
            slug += QString::fromUcs4(&c, 1);
    }
    // Nothing is trimmed: " a " gives "topic/-a-", and a name without any kept character gives
    // just "topic/".
    return QStringLiteral("topic/") + slug;
}

CreateChannelProvider::CreateChannelProvider(QObject *parent)
    : BaseServiceApi(parent) {}

QCoro::Task<std::optional<QList<Hospcode>>> CreateChannelProvider::getHospital(qint64 userId,
                                                                               int page) const {
    QList<QPair<QString, QString>> query;
    query.append({QStringLiteral("userId"), QString::number(userId)});
    query.append({QStringLiteral("page"), QString::number(page)});
    query.append({QStringLiteral("pageSize"), QString::number(kPageSize)});
    // The lambda holds its own copy of the query, so it can build the same request anew for each
    // repetition.
    auto request = call([query] { return ApiRequest::get(QStringLiteral("/hospcodes"), query); });
    const ApiResponse response = co_await std::move(request);
    if (!response.hasStatus(200)) {
        qCWarning(lcCreateChannelProvider).noquote() << QStringLiteral("Error: ") + response.statusText;
        co_return std::nullopt;
    }
    // One read error rejects the whole page; a partly read list is never returned.
    const Fetched<Hospcode> fetched = Fetched<Hospcode>::read(response.data());
    if (!fetched.ok()) {
        qCWarning(lcCreateChannelProvider).noquote() << QStringLiteral("Error: ") + fetched.error;
        co_return std::nullopt;
    }
    QList<Hospcode> out;
    for (const auto &h : fetched.value)
        out.append(*h);
    co_return out;
}

// The strings are taken by value because the coroutine may outlive the caller's arguments once it
// suspends.
QCoro::Task<Fetched<GoogleUser>>
CreateChannelProvider::getUserHospitalsToInvite(std::optional<qint64> channelId, qint64 googleUserId,
                                                QString hospcodes, QString search, int page) const {
    QList<QPair<QString, QString>> query;
    query.append({QStringLiteral("creater"), QString::number(googleUserId)});
    query.append({QStringLiteral("hospcodes"), hospcodes});
    query.append({QStringLiteral("search"), search});
    query.append({QStringLiteral("page"), QString::number(page)});
    query.append({QStringLiteral("pageSize"), QString::number(kPageSize)});
    // Without a channel the key is left out altogether, not sent empty.
    if (channelId)
        query.append({QStringLiteral("channelId"), QString::number(*channelId)});
    JsonFields logged;
    for (const auto &[key, value] : query)
        logged.insert(key, value);
    qCInfo(lcCreateChannelProvider).noquote()
        << QStringLiteral("query: ") + logFile::personal(QString::fromUtf8(logged.toJsonText()));
    auto request =
        call([query] { return ApiRequest::get(QStringLiteral("/user-hospcodes-to-invite"), query); });
    const ApiResponse response = co_await std::move(request);
    if (!response.hasStatus(200)) {
        qCWarning(lcCreateChannelProvider).noquote() << QStringLiteral("Error: ") + response.statusText;
        // Unlike getHospital, the error text goes back to the caller along with the log entry.
        co_return Fetched<GoogleUser>::failure(QStringLiteral("Error: ") + response.statusText);
    }
    co_return Fetched<GoogleUser>::read(response.data());
}

QCoro::Task<ChannelCreation>
CreateChannelProvider::createNewChannel(QString name, QString description, bool isPublic, bool isReqApprove,
                                        QList<qint64> receivers, qint64 googleUserId,
                                        std::optional<QStringList> hospcodes) const {
    JsonFields body;
    body.insert(QStringLiteral("channelName"), name);
    body.insert(QStringLiteral("channelTopic"), channelTopicOf(name));
    body.insert(QStringLiteral("channelDesc"), description);
    body.insert(QStringLiteral("channelTypeId"), isPublic ? 1 : 2);
    // No list is sent as null, but a list that is present and empty is sent as []. Receivers
    // differ: an empty list of them becomes null.
    body.insert(QStringLiteral("hospcodes"), hospcodes ? QJsonValue(QJsonArray::fromStringList(*hospcodes))
                                                       : QJsonValue(QJsonValue::Null));
    QJsonArray ids;
    for (const qint64 id : receivers)
        ids.append(id);
    body.insert(QStringLiteral("receivers"),
                receivers.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(ids));
    body.insert(QStringLiteral("creater"), googleUserId);
    body.insert(QStringLiteral("isReqApprove"), isReqApprove);
    qCInfo(lcCreateChannelProvider).noquote() << QStringLiteral("Payload create new channel: ") +
                                                     logFile::personal(QString::fromUtf8(body.toJsonText()));
    auto request = call([body] {
        ApiRequest post = ApiRequest::post(QStringLiteral("/channels"), body);
        post.createsSomething = true;
        // A 409 is claimed here because it is turned into the conflict flag below.
        post.answeredByCaller = {409};
        return post;
    });
    const ApiResponse response = co_await std::move(request);
    // The timeout is tested before any status, since without an answer no status can tell whether
    // the channel exists.
    if (response.timedOut) {
        qCWarning(lcCreateChannelProvider) << "No answer in time: whether the channel was made is not known";
        co_return ChannelCreation{std::nullopt, true};
    }
    if (response.hasStatus(409)) {
        qCWarning(lcCreateChannelProvider) << "A channel of this name exists already";
        co_return ChannelCreation{std::nullopt, false, true};
    }
    // Both flags stay false here, so an empty channel means another status or a 201 whose body
    // could not be read.
    co_return ChannelCreation{channelOf(response, 201), false};
}

QCoro::Task<std::optional<Channel>>
CreateChannelProvider::patchChannelAddNewInviteUser(qint64 channelId, qint64 inviterId,
                                                    QList<qint64> userIds) const {
    qCInfo(lcCreateChannelProvider) << "Patching invite new users...";
    JsonFields body;
    body.insert(QStringLiteral("InviterID"), inviterId);
    QJsonArray ids;
    for (const qint64 id : userIds)
        ids.append(id);
    // An empty user list goes out as [], not as null as in createNewChannel.
    body.insert(QStringLiteral("addNewReceivers"), ids);
    qCInfo(lcCreateChannelProvider).noquote()
        << QStringLiteral("Payload create new channel: ") + QString::fromUtf8(body.toJsonText());
    const QString path = QStringLiteral("/channels-invite-new-user/%1").arg(channelId);
    auto request = call([path, body] { return ApiRequest::patch(path, body); });
    const ApiResponse response = co_await std::move(request);
    co_return channelOf(response, 200);
}
