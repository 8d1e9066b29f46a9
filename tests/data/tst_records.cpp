/*
 * Feeds JSON objects to the records' fromJson and compares what toJson writes back, so reading,
 * key order and value conversion are tested together. A table turns the record name in a data row
 * into two functions for that type, one that reads and writes back and one that only checks the
 * shape, which lets one test body serve several types. Wrong input must end in a RecordError, and
 * for the types in the table both functions must give the same message. ProviderAcount and
 * AlertRequestJoinChannel are not in the table and are called directly.
 */
#include "data/alert_invite_join_channel_model.h"
#include "data/alert_request_join_channel_model.h"
#include "data/channel_model.h"
#include "data/google_user_model.h"
#include "data/hospcode_model.h"
#include "data/message_model.h"
#include "data/provider_account_model.h"
#include "data/sender_info_model.h"
#include "data/subscribe_model.h"

#include <QJsonDocument>
#include <QTest>

#include <functional>

namespace {

using Convert = std::function<JsonFields(const QJsonObject &)>;
/// Checks a record's shape without reading it (recordCheckJson).
using Check = std::function<void(const QJsonObject &)>;

/// A record type's read (back to its JSON fields) and its shape check, by the record's name.
struct RecordType {
    // Both functions are empty in a default-constructed RecordType, which is how an unknown name
    // is represented.
    Convert convert;
    Check check;
};

// T needs a static fromJson taking a QJsonObject and a toJson whose result converts to JsonFields.
// The lambda captures nothing, so the returned functions depend on no outside state.
template <class T> RecordType recordType() {
    return {[](const QJsonObject &o) { return T::fromJson(o).toJson(); }, recordCheckJson<T>};
}

const RecordType &recordTypeFor(const QString &record) {
    // Built once, on the first call, and never changed afterwards, so the returned reference stays
    // valid for the rest of the run. A type must be listed here before a data row can name it.
    static const QHash<QString, RecordType> table{
        {QStringLiteral("Channel"), recordType<Channel>()},
        {QStringLiteral("Subscribe"), recordType<Subscribe>()},
        {QStringLiteral("GoogleUser"), recordType<GoogleUser>()},
        {QStringLiteral("Hospcode"), recordType<Hospcode>()},
        {QStringLiteral("Message"), recordType<Message>()},
        {QStringLiteral("SenderInfo"), recordType<SenderInfo>()},
        {QStringLiteral("AlertInviteJoinChannel"), recordType<AlertInviteJoinChannel>()},
    };
    // Calling one of its empty functions throws std::bad_function_call, so a misspelt record name
    // in a data row cannot pass unnoticed.
    static const RecordType none;
    const auto it = table.constFind(record);
    return it == table.constEnd() ? none : *it;
}

Convert converterFor(const QString &record) {
    return recordTypeFor(record).convert;
}

Check checkerFor(const QString &record) {
    return recordTypeFor(record).check;
}

// Text that does not parse gives an empty object and no error. A typing mistake in a row would
// therefore read like {}, which is why roundTrip() first checks that its input is not empty.
QJsonObject parse(const char *json) {
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Keys whose missing value is written as [] where other keys get null. A new list field in a
// record covered by emptyObjectWritesEveryKeyInOrder() has to be added here, or that test will
// expect null for it.
const QStringList kListKeys{QStringLiteral("hospcodes"), QStringLiteral("hospnames"),
                            QStringLiteral("channelTopics"), QStringLiteral("hospitalCodes"),
                            QStringLiteral("receiver")};

} // namespace

class TestRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyObjectWritesEveryKeyInOrder_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QStringList>("keys");
        // Each list gives the keys in the exact order they must be written, so adding or moving a
        // field in a record means changing its row too.
        QTest::newRow("Channel") << "Channel"
                                 << QStringList{"channelId",      "channelName",     "channelTopic",
                                                "channelTypeId",  "channelTypeName", "createdAt",
                                                "subscribeCount", "channelDesc",     "isSubscribed",
                                                "isReqApprove",   "isWaitApprove"};
        QTest::newRow("Subscribe") << "Subscribe"
                                   << QStringList{"subscribeId",        "googleUserId",      "creater",
                                                  "channelId",          "channelName",       "channelTopic",
                                                  "channelTypeId",      "unreadMessageId",   "lastMessageId",
                                                  "lastMessageContent", "lastReadMessageId", "unreadCount",
                                                  "subscribeCount",     "createdAt",         "updatedAt",
                                                  "hospcodes",          "hospnames"};
        QTest::newRow("GoogleUser") << "GoogleUser"
                                    << QStringList{
                                           "googleUserId",  "uid",           "email",       "displayNameTh",
                                           "displayNameEn", "photoUrl",      "phoneNumber", "createdAt",
                                           "channelTopics", "hospitalCodes", "jwt"};
        QTest::newRow("Hospcode") << "Hospcode" << QStringList{"hospcode", "name"};
        QTest::newRow("Message") << "Message" << QStringList{"id",        "title",        "content",
                                                             "imagePath", "contentType",  "token",
                                                             "channelId", "channelTopic", "channelTypeId",
                                                             "sender",    "receiver",     "isDeleted",
                                                             "createdAt", "updatedAt",    "senderInfo"};
        QTest::newRow("SenderInfo") << "SenderInfo"
                                    << QStringList{"googleUserId",  "uid",           "email",
                                                   "displayNameTh", "displayNameEn", "photoUrl",
                                                   "phoneNumber",   "createdAt"};
    }
    void emptyObjectWritesEveryKeyInOrder() {
        QFETCH(QString, record);
        QFETCH(QStringList, keys);
        // Absent keys and explicit nulls read alike.
        QJsonObject allNull;
        // The second input names every key with null, while the first names none; both must give
        // the same output.
        for (const auto &key : keys)
            allNull.insert(key, QJsonValue::Null);
        for (const QJsonObject &input : {QJsonObject(), allNull}) {
            const JsonFields out = converterFor(record)(input);
            // Comparing the lists catches a missing, extra or misplaced key at once. A QJsonObject
            // could not show this, since it sorts its keys.
            QCOMPARE(out.keys(), keys);
            for (const auto &key : keys) {
                const QJsonValue v = out.value(key);
                if (kListKeys.contains(key))
                    QVERIFY2(v.isArray() && v.toArray().isEmpty(), qPrintable(key));
                else
                    QVERIFY2(v.isNull(), qPrintable(key));
            }
            // The text keeps the order too.
            QString expected = QStringLiteral("{");
            // Builds the compact text by hand with a comma after each pair. For Hospcode that is
            // {"hospcode":null,"name":null, and the last comma is cut before the brace is added.
            for (const auto &key : keys)
                expected += QStringLiteral("\"%1\":%2,").arg(key, kListKeys.contains(key) ? "[]" : "null");
            expected.chop(1);
            expected += QLatin1Char('}');
            QCOMPARE(QString::fromUtf8(out.toJsonText()), expected);
        }
    }

    // Names from the network lose the controls that would turn their letters around; the text of a
    // notice keeps every character.
    void namesCannotTurnAround_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("key");
        // U+202E makes the text after it display from right to left, so "gpj.exe" would appear as
        // "exe.jpg". The letters themselves are harmless and must stay; only the control goes.
        const QString spoof = QStringLiteral("\u202eRLO-ATTACK gpj.exe");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("channel name") << "Channel"
                                      << "channelName" << spoof << "RLO-ATTACK gpj.exe";
        QTest::newRow("followed channel name") << "Subscribe"
                                               << "channelName" << spoof << "RLO-ATTACK gpj.exe";
        // Covers other controls, and in the middle of the text: an isolate (U+2067), its end
        // (U+2069) and a right-to-left mark (U+200F). The ordinary space between the names must
        // survive.
        QTest::newRow("person's Thai name")
            << "GoogleUser"
            << "displayNameTh" << QStringLiteral("สม\u2067ชาย\u2069 \u200fใจดี") << "สมชาย ใจดี";
        // The left-to-right override U+202D is removed as well, together with U+202C, which closes
        // it.
        QTest::newRow("sender's English name")
            << "SenderInfo"
            << "displayNameEn" << QStringLiteral("\u202dAlice\u202c") << "Alice";
        QTest::newRow("facility name") << "Hospcode"
                                       << "name" << QStringLiteral("\u202bรพ.\u202c") << "รพ.";
        // A channel's description is treated like a name, unlike the content and title of a
        // message in the last two rows.
        QTest::newRow("channel description")
            << "Channel"
            << "channelDesc" << QStringLiteral("\u202edesc ข่าว") << QStringLiteral("desc ข่าว");
        QTest::newRow("notice text unchanged")
            << "Message"
            << "content" << spoof << QStringLiteral("\u202eRLO-ATTACK gpj.exe");
        QTest::newRow("notice title unchanged") << "Message"
                                                << "title" << spoof << spoof;
    }
    void namesCannotTurnAround() {
        QFETCH(QString, record);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, shown);
        // Only the key under test is given, so the record must accept an object with the others
        // missing.
        const JsonFields out = converterFor(record)(QJsonObject{{key, value}});
        QCOMPARE(out.value(key).toString(), shown);
        // Whatever record the row names, its value also goes through the join request's two names.
        // Both keys are supplied, so the optionals dereferenced below hold a value.
        const auto request = AlertRequestJoinChannel::fromJson(
            QJsonObject{{QStringLiteral("requesterNameTh"), value}, {QStringLiteral("channelName"), value}});
        QVERIFY(!request.requesterNameTh->contains(QChar(0x202E)));
        QVERIFY(!request.channelName->contains(QChar(0x202E)));
    }

    // The facility names of a followed channel, a list, lose them too.
    void facilityNamesCannotTurnAround() {
        const Subscribe row = Subscribe::fromJson(
            QJsonObject{{QStringLiteral("hospnames"), QJsonArray{QStringLiteral("\u202eโรงพยาบาลสายธารา"),
                                                                 QStringLiteral("รพ.\u2067ภูผา\u2069")}}});
        // Each element is stripped separately, so the count and order of the names stay the same.
        // The second one has its controls in the middle and at the end.
        QCOMPARE(row.hospnames, (QStringList{QStringLiteral("โรงพยาบาลสายธารา"), QStringLiteral("รพ.ภูผา")}));
    }

    void dateTimes_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("utc");
        QTest::newRow("UTC instant") << "2024-05-01T08:30:00.000Z"
                                     << "2024-05-01T08:30:00.000Z" << true;
        // Without a zone the time is taken as local: isUtc() is false, and the written form has no
        // Z and is not shifted.
        QTest::newRow("local, space separator") << "2024-05-01 08:30:00"
                                                << "2024-05-01T08:30:00.000" << false;
        // The offset is subtracted to reach UTC: 08:30 minus 7 hours is 01:30. The original offset
        // is not kept.
        QTest::newRow("offset becomes UTC") << "2024-05-01T08:30:00+07:00"
                                            << "2024-05-01T01:30:00.000Z" << true;
        // A negative offset is added back: 08:30 plus 2:30 is 11:00.
        QTest::newRow("negative offset, no colon") << "2024-05-01T08:30:00-0230"
                                                   << "2024-05-01T11:00:00.000Z" << true;
        // Six fraction digits are written when there are microseconds beyond the millisecond;
        // otherwise three are.
        QTest::newRow("microseconds kept") << "2024-05-01T08:30:00.123456Z"
                                           << "2024-05-01T08:30:00.123456Z" << true;
        // The seventh digit is dropped, not rounded: .1234567 gives .123456, where rounding would
        // give .123457.
        QTest::newRow("more digits cut") << "2024-05-01T08:30:00.1234567Z"
                                         << "2024-05-01T08:30:00.123456Z" << true;
        // The digits are a decimal fraction, so .5 means 500 milliseconds, not 5.
        QTest::newRow("short fraction") << "2024-05-01T08:30:00.5"
                                        << "2024-05-01T08:30:00.500" << false;
        QTest::newRow("date only") << "2024-05-01"
                                   << "2024-05-01T00:00:00.000" << false;
        QTest::newRow("minutes only") << "2024-05-01T08:30"
                                      << "2024-05-01T08:30:00.000" << false;
        QTest::newRow("basic form") << "20240501T083000Z"
                                    << "2024-05-01T08:30:00.000Z" << true;
        // 03:00 minus 7 hours falls on the evening before, so the day, month and year all change.
        QTest::newRow("day rolls over with offset") << "2024-01-01T03:00:00+07:00"
                                                    << "2023-12-31T20:00:00.000Z" << true;
    }
    void dateTimes() {
        QFETCH(QString, input);
        QFETCH(QString, written);
        QFETCH(bool, utc);
        QJsonObject o;
        o.insert(QStringLiteral("createdAt"), input);
        const Channel channel = Channel::fromJson(o);
        // An unparsed date would leave the optional empty, so this has to come before it is
        // dereferenced.
        QVERIFY(channel.createdAt);
        QCOMPARE(channel.createdAt->isUtc(), utc);
        QCOMPARE(channel.toJson().value(QStringLiteral("createdAt")).toString(), written);
        // The written form reads back as the same value.
        QCOMPARE(DateTime::parse(written), channel.createdAt);
    }

    void wrongTypesFailTheRecord_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("key");
        QTest::newRow("uid as number") << "GoogleUser" << QByteArray(R"({"uid": 5})") << "uid";
        // Digits in quotes are not converted to a number, and likewise "true" and 0 below are not
        // taken as booleans.
        QTest::newRow("integer as text") << "Channel" << QByteArray(R"({"channelId": "12"})") << "channelId";
        QTest::newRow("integer with fraction")
            << "Subscribe" << QByteArray(R"({"unreadCount": 1.5})") << "unreadCount";
        QTest::newRow("boolean as text")
            << "Channel" << QByteArray(R"({"isSubscribed": "true"})") << "isSubscribed";
        QTest::newRow("boolean as number") << "Message" << QByteArray(R"({"isDeleted": 0})") << "isDeleted";
        // One bad element fails the whole list, and the error names the list's key, not the
        // position of the element.
        QTest::newRow("text list with a number")
            << "Subscribe" << QByteArray(R"({"hospcodes": ["10669", 5]})") << "hospcodes";
        QTest::newRow("text list as text")
            << "GoogleUser" << QByteArray(R"({"channelTopics": "a,b"})") << "channelTopics";
        // The value must be a list, though its elements may be of mixed types, as the Message row
        // of roundTrip_data() shows.
        QTest::newRow("list as object") << "Message" << QByteArray(R"({"receiver": {}})") << "receiver";
        QTest::newRow("date-time as number")
            << "Message" << QByteArray(R"({"createdAt": 1714552200})") << "createdAt";
        QTest::newRow("date-time not ISO")
            << "Subscribe" << QByteArray(R"({"updatedAt": "01/05/2024"})") << "updatedAt";
        // The text has the ISO form, but there is no month 13 or day 40, so the form alone is not
        // enough.
        QTest::newRow("date-time impossible")
            << "Channel" << QByteArray(R"({"createdAt": "2024-13-40T00:00:00Z"})") << "createdAt";
        QTest::newRow("nested author as text")
            << "Message" << QByteArray(R"({"senderInfo": "somebody"})") << "senderInfo";
        // A fault inside the nested author is reported under the inner key "uid", not under
        // "senderInfo".
        QTest::newRow("nested author's field")
            << "Message" << QByteArray(R"({"senderInfo": {"uid": 7}})") << "uid";
        QTest::newRow("facility name as list") << "Hospcode" << QByteArray(R"({"name": ["x"]})") << "name";
        QTest::newRow("integer list with a text")
            << "AlertInviteJoinChannel" << QByteArray(R"({"receivers": [41, "42"]})") << "receivers";
    }
    void wrongTypesFailTheRecord() {
        QFETCH(QString, record);
        QFETCH(QByteArray, json);
        QFETCH(QString, key);
        // Declared outside both try blocks so that the message from reading can be compared with
        // the one from checking.
        QString readError;
        try {
            (void)converterFor(record)(parse(json.constData()));
            QFAIL("fromJson accepted a value of the wrong type");
        } catch (const RecordError &e) {
            QCOMPARE(e.key(), key);
            // The key must appear in the message in quotes, so the text alone tells which field
            // was wrong.
            QVERIFY2(e.message().contains(QLatin1Char('"') + key + QLatin1Char('"')),
                     qPrintable(e.message()));
            readError = e.message();
        }
        // Checking the shape alone refuses it with the same error.
        try {
            // This route builds no record, yet its message must equal the saved one exactly, so a
            // change to the wording has to reach both routes.
            checkerFor(record)(parse(json.constData()));
            QFAIL("the check accepted a value of the wrong type");
        } catch (const RecordError &e) {
            QCOMPARE(e.message(), readError);
        }
    }

    void anyFieldsTakeEveryType_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("number") << QByteArray("5");
        QTest::newRow("text") << QByteArray(R"("nurse@example.org")");
        QTest::newRow("object") << QByteArray(R"({"primary": "a@b.c"})");
        QTest::newRow("list") << QByteArray(R"(["a@b.c", 1])");
        QTest::newRow("boolean") << QByteArray("false");
    }
    void anyFieldsTakeEveryType() {
        QFETCH(QByteArray, value);
        // The value is spliced in as raw JSON, so a text row carries its own quotes while a number
        // or list goes in as it is.
        const QByteArray json = "{\"email\": " + value + ", \"photoUrl\": " + value + "}";
        const GoogleUser user = GoogleUser::fromJson(parse(json.constData()));
        // A QJsonDocument has an object or a list at its top level, so a bare 5 is wrapped as [5]
        // to be parsed and then taken out again.
        const QJsonValue expected = QJsonDocument::fromJson("[" + value + "]").array().at(0);
        QCOMPARE(user.toJson().value(QStringLiteral("email")), expected);
        QCOMPARE(user.toJson().value(QStringLiteral("photoUrl")), expected);
    }

    void messageAuthor() {
        const Message without = Message::fromJson(parse(R"({"id": "m1"})"));
        QVERIFY(!without.senderInfo);
        // A message without an author writes null, not an author object filled with nulls.
        QVERIFY(without.toJson().value(QStringLiteral("senderInfo")).isNull());

        // The author's keys are given in reverse order here, so the output order checked below
        // cannot come from the input.
        const Message with = Message::fromJson(
            parse(R"({"id": "m2", "senderInfo": {"displayNameTh": "สมชาย", "googleUserId": 3}})"));
        QVERIFY(with.senderInfo);
        const QByteArray text = with.toJson().toJsonText();
        // Matching the end of the text also fixes the author as the message's last key: the first
        // closing brace is the author's, the second the message's. Author fields that were not
        // given appear as null.
        QVERIFY2(
            text.endsWith(R"("senderInfo":{"googleUserId":3,"uid":null,"email":null,"displayNameTh":"สมชาย",)"
                          R"("displayNameEn":null,"photoUrl":null,"phoneNumber":null,"createdAt":null}})"),
            text.constData());
    }

    void roundTrip_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QByteArray>("json");
        // Each row lists every key of its record, because a missing one would come back as null
        // and make the objects differ. The dates are already in the written form for the same
        // reason.
        QTest::newRow("Message")
            << "Message" << QByteArray(R"({"id":"6650a1f2c3","title":"ประกาศ","content":"**ด่วน** ประชุม 09:00",
            "imagePath":null,"contentType":"TEXT","token":"tk-1","channelId":9007199254740993,"channelTopic":"ward-3",
            "channelTypeId":2,"sender":41,"receiver":[41,{"x":1},"all"],"isDeleted":false,
            "createdAt":"2024-05-01T08:30:00.000Z","updatedAt":"2024-05-01T08:30:00.250001Z",
            "senderInfo":{"googleUserId":41,"uid":"u-41","email":5,"displayNameTh":"ทดสอบ","displayNameEn":"Test",
            "photoUrl":{"s":1},"phoneNumber":"0812345678","createdAt":"2023-01-02T03:04:05.006Z"}})");
        // Zero counts must stay 0 and not turn into null, and 29 February must be accepted in a
        // leap year.
        QTest::newRow("Subscribe") << "Subscribe"
                                   << QByteArray(
                                          R"({"subscribeId":1,"googleUserId":2,"creater":3,"channelId":4,
            "channelName":"ข่าว","channelTopic":"news","channelTypeId":1,"unreadMessageId":null,"lastMessageId":"m9",
            "lastMessageContent":"hi","lastReadMessageId":"m8","unreadCount":0,"subscribeCount":120,
            "createdAt":"2024-02-29T23:59:59.999Z","updatedAt":null,"hospcodes":["10669","10670"],"hospnames":["ก","ข"]})");
        // The empty list is given as [] because null would be written back as [] and no longer
        // match.
        QTest::newRow("GoogleUser") << "GoogleUser"
                                    << QByteArray(
                                           R"({"googleUserId":7,"uid":"x","email":"a@b.c","displayNameTh":"ก",
            "displayNameEn":"K","photoUrl":null,"phoneNumber":null,"createdAt":"2024-05-01T08:30:00.000Z",
            "channelTopics":["a","b"],"hospitalCodes":[],"jwt":"token"})");
    }
    void roundTrip() {
        QFETCH(QString, record);
        QFETCH(QByteArray, json);
        const QJsonObject input = parse(json.constData());
        QVERIFY(!input.isEmpty());
        const JsonFields out = converterFor(record)(input);
        // This compares keys and values but not their order, which
        // emptyObjectWritesEveryKeyInOrder() covers.
        QCOMPARE(out.toObject(), input);
        // The check returns nothing and reports a refusal by throwing, so simply getting past this
        // line is the result.
        checkerFor(record)(input); // what reads passes the check of its shape
        // Large identifiers keep every digit.
        if (record == QLatin1String("Message"))
            QVERIFY(out.toJsonText().contains("\"channelId\":9007199254740993"));
    }

    // The staff profile of the identity service: nested organizations and addresses keep their order.
    void providerAccountKeepsItsShape() {
        // The input mixes full, partial and missing parts: one organization with an address, one
        // with only a code, fields that hold any JSON ("created_at", "title_en"), and a key the
        // record does not have.
        const QByteArray text =
            R"({"account_id":"a1","name_th":"ธนากร วัฒนกุล","name_eng":"Thanakorn W",)"
            R"("created_at":5,"title_en":{"x":1},"date_of_birth":"1971-02-03T00:00:00.000Z",)"
            R"("organization":[{"hcode":"90101","hname_th":"รพ.","license_expired_date":[1],)"
            R"("address":{"moo":3,"province":"ภูผาแก้ว"},"is_director":true},{"hcode":"90001"}],)"
            R"("unknown":1})";
        // A date-time text reads as its date and is written back as year-month-day.
        const ProviderAcount account = ProviderAcount::fromJson(QJsonDocument::fromJson(text).object());
        QCOMPARE(account.organization.size(), 2);
        QCOMPARE(account.organization.at(0).hcode.value(), QStringLiteral("90101"));
        QCOMPARE(account.organization.at(0).address->moo, QJsonValue(3));
        // An address that was not given stays absent instead of becoming an address with empty
        // fields.
        QVERIFY(!account.organization.at(1).address.has_value());
        const QByteArray written = account.toJson().toJsonText();
        // Keys missing from the input are filled in as null at their own place in the order.
        QVERIFY2(written.startsWith(R"({"account_id":"a1","hash_cid":null,"provider_id":null,)"),
                 written.constData());
        QVERIFY2(written.contains(R"("created_at":5,"title_en":{"x":1},)"), written.constData());
        QVERIFY2(written.contains(R"("date_of_birth":"1971-02-03","organization":[{"business_id":null,)"),
                 written.constData());
        // The address record has a field that is itself called "address", so the key appears again
        // one level down.
        QVERIFY2(written.contains(R"("address":{"address":null,"moo":3,"building":null,)"),
                 written.constData());
        // This text spans the end of the first organization and the start of the second, so it
        // proves both the key order within them and the order of the list.
        QVERIFY2(written.contains(R"("is_hr_admin":null,"is_director":true},{"business_id":null,)"),
                 written.constData());
        QVERIFY2(written.endsWith(R"("address":null,"is_hr_admin":null,"is_director":null}]})"),
                 written.constData());
        // Keys the record does not know are dropped on reading, so they do not reach the written
        // text.
        QVERIFY(!written.contains("unknown"));
        // Without organizations the list is empty, and written as [].
        QVERIFY(ProviderAcount::fromJson({}).organization.isEmpty());
        QVERIFY(ProviderAcount::fromJson({}).toJson().toJsonText().endsWith(R"("organization":[]})"));
    }

    void providerAccountRefusesWrongTypes_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("organization not a list") << QByteArray(R"({"organization":{"hcode":"1"}})");
        // The outer value is a list as required, but each element must be an object.
        QTest::newRow("organization of texts") << QByteArray(R"({"organization":["90101"]})");
        // A code must be text even when it consists of digits, and a wrong type deep inside an
        // organization fails the whole account.
        QTest::newRow("hcode as number") << QByteArray(R"({"organization":[{"hcode":90101}]})");
        QTest::newRow("address as text") << QByteArray(R"({"organization":[{"address":"99"}]})");
        QTest::newRow("is_director as text") << QByteArray(R"({"organization":[{"is_director":"yes"}]})");
        QTest::newRow("date of birth not a date") << QByteArray(R"({"date_of_birth":"soon"})");
        QTest::newRow("name as number") << QByteArray(R"({"name_th":1})");
    }
    void providerAccountRefusesWrongTypes() {
        QFETCH(QByteArray, json);
        // Only the type of the exception is required here, not the key or the message. It must
        // come from fromJson itself, since nothing else in the expression reads the record.
        QVERIFY_THROWS_EXCEPTION(RecordError,
                                 ProviderAcount::fromJson(QJsonDocument::fromJson(json).object()));
    }
};

QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
