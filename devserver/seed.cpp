/*
 * Fills a store with linked demo data inside one transaction: facilities, people, channels with
 * their followers, notices, and last the read positions, each step using ids from the ones before.
 * The tables refer to people by position in their list and to facilities by code; fill() turns
 * positions into database ids through userIds and channelIds. Account numbers come from the same
 * positions, so the order of the people table is part of the data. Dates are counted back from the
 * moment of seeding, while the texts, numbers and links are derived from loop counters and stay
 * the same from run to run.
 */
#include "seed.h"

#include "backend_store.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace seed {

// "ICU สายธารา" becomes "topic/icu-สายธารา". The mapping loses information: "A&B" and "AB" both
// give "topic/ab", so different names can share a topic. A name with no kept character gives just
// "topic/".
QString topicOf(const QString &channelName) {
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    QString slug = channelName.toLower();
    // Has to run before the filter below, which would drop the spaces and join the words.
    slug.replace(spaces, QStringLiteral("-"));
    QString kept;
    // Goes through UTF-16 units. The halves of a surrogate pair fall outside the ranges, so an
    // emoji disappears whole.
    for (const QChar c : std::as_const(slug)) {
        const char16_t u = c.unicode();
        // The Thai range takes in vowel signs, tone marks and Thai digits as well as consonants;
        // without the signs the words would be unreadable.
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || (u >= 0x0E01 && u <= 0x0E59) || u == u'-')
            kept.append(c);
    }
    return QStringLiteral("topic/") + kept;
}

// Must stay in step with people(): profileOf() numbers accounts from position + 1, so this is the
// entry at position 1.
QString demoAccount() {
    return QStringLiteral("moph-0002");
}

namespace {

// Pointers to UTF-8 literals. The names need QString::fromUtf8(); the codes are plain ASCII, which
// is why QLatin1String is enough for them.
struct Hospital {
    const char *code;
    const char *name;
    const char *nameEn;
    const char *province;
};
// Each code used in people() needs a row here, because profileOf() reads the names and province
// from the row it finds.
const Hospital kHospitals[] = {
    {"90101", "โรงพยาบาลสายธาราเวชการ", "Saithara Medical Hospital", "ภูผาแก้ว"},
    {"90102", "โรงพยาบาลบ้านสวนนที", "Ban Suan Nathi Hospital", "ภูผาแก้ว"},
    {"90201", "โรงพยาบาลส่งเสริมสุขภาพตำบลหนองบัวทอง", "Nong Bua Thong Health Promoting Hospital", "ภูผาแก้ว"},
    {"90301", "โรงพยาบาลภูผาแก้วราชนครินทร์", "Phu Pha Kaeo Ratchanakharin Hospital", "ภูผาแก้ว"},
    {"90001", "สำนักงานสาธารณสุขจังหวัดภูผาแก้ว", "Phu Pha Kaeo Provincial Public Health Office", "ภูผาแก้ว"},
};

// Filled by position in people(), so a change in the order of the fields means changing each entry
// there.
struct PersonSeed {
    const char *titleTh;
    const char *firstTh;
    const char *lastTh;
    const char *titleEn;
    const char *firstEn;
    const char *lastEn;
    const char *position;
    QList<const char *> hospitals; // empty: a profile without organizations
    // False makes provider_id a JSON null in the profile, which fill() then reads as an empty
    // string.
    bool hasProviderId;
    const char *note;
};

// The position in this list is the key used by ChannelSeed and by the account, licence and
// provider numbers. Add new people at the end: an entry in the middle would shift the accounts
// after it and hand channels to other creators. The last two entries are the special cases, one
// without a provider id and one without a hospital, and no channel refers to them.
const QList<PersonSeed> &people() {
    static const QList<PersonSeed> list{
        {"พญ.",
         "กัลยา",
         "ศรีสุข",
         "Dr.",
         "Kanlaya",
         "Srisuk",
         "นายแพทย์ชำนาญการพิเศษ",
         {"90101", "90001"},
         true,
         "ผู้อำนวยการฝ่ายการแพทย์ สร้างกลุ่มประกาศหลายกลุ่ม"},
        {"นพ.",
         "ธนากร",
         "วัฒนกุล",
         "Dr.",
         "Thanakorn",
         "Wattanakul",
         "นายแพทย์ชำนาญการ",
         {"90101"},
         true,
         "บัญชีสาธิต: ติดตามกลุ่มส่วนใหญ่ และเป็นผู้สร้างกลุ่ม ICU สายธารา"},
        {"พว.",
         "สุดารัตน์",
         "ใจงาม",
         "Ms.",
         "Sudarat",
         "Jaingam",
         "พยาบาลวิชาชีพชำนาญการ",
         {"90101", "90102"},
         true,
         "พยาบาล สร้างกลุ่มข่าวสารพยาบาล"},
        {"ภก.",
         "อนุชา",
         "พูลสวัสดิ์",
         "Mr.",
         "Anucha",
         "Poonsawat",
         "เภสัชกรชำนาญการ",
         {"90102"},
         true,
         "เภสัชกร แจ้งเตือนยาและเวชภัณฑ์"},
        {"นางสาว",
         "พิมพ์ชนก",
         "แก้วมณี",
         "Ms.",
         "Pimchanok",
         "Kaewmanee",
         "นักวิชาการสาธารณสุข",
         {"90201"},
         true,
         "รพ.สต. หนองบัวทอง"},
        {"นพ.",
         "วีระพงษ์",
         "ทองดี",
         "Dr.",
         "Weerapong",
         "Thongdee",
         "นายแพทย์เวชศาสตร์ฉุกเฉิน",
         {"90301"},
         true,
         "แพทย์ห้องฉุกเฉิน ภูผาแก้ว"},
        {"พว.",
         "มาลัย",
         "บุญมา",
         "Ms.",
         "Malai",
         "Boonma",
         "พยาบาลวิชาชีพ",
         {"90301", "90201"},
         true,
         "พยาบาล ภูผาแก้ว และ รพ.สต."},
        {"นาย",
         "ชัยวัฒน์",
         "รัตนพันธ์",
         "Mr.",
         "Chaiwat",
         "Rattanaphan",
         "นักวิชาการคอมพิวเตอร์",
         {"90001"},
         true,
         "ฝ่ายสารสนเทศ สสจ."},
        {"นาง",
         "สมศรี",
         "มีสุข",
         "Mrs.",
         "Somsri",
         "Meesuk",
         "เจ้าพนักงานธุรการ",
         {"90102"},
         false,
         "ทดสอบ: ไม่มี Provider ID (เข้าสู่ระบบไม่สำเร็จ)"},
        {"นาย",
         "ก้องภพ",
         "อิสระ",
         "Mr.",
         "Kongphop",
         "Itsara",
         "ลูกจ้างชั่วคราว",
         {},
         true,
         "ทดสอบ: ไม่มีหน่วยงานสังกัด (เข้าสู่ระบบไม่สำเร็จ)"},
    };
    return list;
}

// In channelSeeds() the rows of type 2 name their hospitals and the rows of type 1 leave that list
// empty. The creator is left out of followers because fill() adds that subscription itself.
struct ChannelSeed {
    const char *name;
    const char *description;
    int typeId;
    bool isReqApprove;
    int creater; // position in people(), from 0
    QList<const char *> hospitals;
    QList<int> followers; // positions in people(); the creator follows too
};

// fill() counts on twelve entries: the creation dates use 12 - i, and the spread of notices needs
// a count that shares no factor with 7. Adding a channel means looking at both.
const QList<ChannelSeed> &channelSeeds() {
    static const QList<ChannelSeed> list{
        {"ประกาศโรงพยาบาลสายธาราเวชการ",
         "ประกาศและคำสั่งของโรงพยาบาลสำหรับบุคลากรทุกคน",
         2,
         false,
         0,
         {"90101"},
         {1, 2}},
        {"เวรแพทย์อายุรกรรม", "ตารางเวร การแลกเวร และการตามตัวแพทย์อายุรกรรม", 2, true, 0, {"90101"}, {1}},
        {"ข่าวสารพยาบาลวิชาชีพ", "ข่าวสาร แนวปฏิบัติ และการอบรมสำหรับพยาบาล", 1, false, 2, {}, {1, 6, 4}},
        {"แจ้งเตือนยาและเวชภัณฑ์",
         "ยาขาดคราว ยาใหม่ และการเรียกคืนเวชภัณฑ์",
         2,
         false,
         3,
         {"90101", "90102"},
         {1, 2, 0}},
        {"ICU สายธารา", "การประสานงานผู้ป่วยวิกฤตและเตียง ICU", 2, true, 1, {"90101"}, {0, 2}},
        {"สาธารณสุขจังหวัดภูผาแก้ว", "ประกาศจากสำนักงานสาธารณสุขจังหวัด", 1, false, 0, {}, {1, 4, 5, 6, 7}},
        {"เฝ้าระวังโรคไข้เลือดออก", "รายงานสถานการณ์และมาตรการควบคุมโรคไข้เลือดออก", 1, true, 5, {}, {1, 4}},
        {"รพ.สต.หนองบัวทอง", "ข่าวสารของโรงพยาบาลส่งเสริมสุขภาพตำบลหนองบัวทอง", 2, false, 4, {"90201"}, {6}},
        {"ห้องฉุกเฉิน ภูผาแก้ว", "การรับส่งต่อผู้ป่วยและสถานะห้องฉุกเฉิน", 2, true, 5, {"90301"}, {6}},
        {"อบรมและประชุมวิชาการ", "ตารางอบรม ประชุมวิชาการ และหน่วยกิตการศึกษาต่อเนื่อง", 1, false, 6, {}, {1, 2, 3}},
        {"ระบบสารสนเทศโรงพยาบาล", "แจ้งปิดปรับปรุงระบบ HIS และปัญหาการใช้งาน", 1, true, 7, {}, {0, 1}},
        {"Infection Control Team",
         "ทีมป้องกันและควบคุมการติดเชื้อในโรงพยาบาล",
         2,
         false,
         2,
         {"90101", "90301"},
         {1, 5}},
    };
    return list;
}

// Notice texts in Markdown: a title line, details, and sometimes a list or a link.
const char *const kNotices[] = {
    "**แจ้งปิดปรับปรุงระบบ** ระบบ HIS จะปิดปรับปรุงคืนนี้ เวลา 22.00–02.00 "
    "น.\n\nกรุณาบันทึกข้อมูลผู้ป่วยให้เรียบร้อยก่อนเวลาดังกล่าว",
    "## ประชุมประจำเดือน\n\nขอเชิญเจ้าหน้าที่ทุกท่านเข้าร่วมประชุมประจำเดือน วันศุกร์นี้ เวลา 13.30 น. ณ ห้องประชุม 2",
    "ยา **Amoxicillin 500 mg** ขาดคราวชั่วคราว\n\n- ใช้ *Cephalexin 500 mg* ทดแทน\n- คาดว่าจะได้รับยาภายใน 7 วัน",
    "📢 เตียง ICU ว่าง 2 เตียง (เตียง 4 และ 7) พร้อมรับผู้ป่วยจากหอผู้ป่วยใน",
    "แนวปฏิบัติใหม่การล้างมือ 7 ขั้นตอน\n\n1. ฝ่ามือถูกัน\n2. ฝ่ามือถูหลังมือ\n3. ฝ่ามือถูฝ่ามือและนิ้วถักกัน\n\nอ่านเพิ่มเติมที่ "
    "https://example.org/hand-hygiene",
    "**ด่วน** ขอแพทย์อายุรกรรมรับปรึกษาผู้ป่วยที่ห้องฉุกเฉิน 1 ราย",
    "สถานการณ์ไข้เลือดออกสัปดาห์นี้ พบผู้ป่วยรายใหม่ 12 ราย ในพื้นที่ตำบลหนองบัวทอง\n\n> ขอให้ทุกหน่วยเร่งกำจัดแหล่งเพาะพันธุ์ยุงลาย",
    "เปิดรับสมัครอบรม **การช่วยชีวิตขั้นสูง (ACLS)** รุ่นที่ 3 จำนวน 30 ที่นั่ง สมัครได้ถึงวันที่ 20 นี้",
    "แจ้งเปลี่ยนเวร: นพ.ธนากร แลกเวรกับ พญ.กัลยา วันเสาร์ที่จะถึงนี้ (เวรดึก)",
    "ระบบ LAB ส่งผลล่าช้าประมาณ 30 นาที เนื่องจากเครื่องตรวจวิเคราะห์ขัดข้อง ทีมช่างกำลังแก้ไข",
    "ขอความร่วมมือบันทึก **อุบัติการณ์ความเสี่ยง** ภายใน 24 ชั่วโมงหลังเกิดเหตุ ผ่านระบบรายงานความเสี่ยง",
    "กำหนดการฉีดวัคซีนไข้หวัดใหญ่ให้บุคลากร\n\n| วัน | เวลา |\n|---|---|\n| จันทร์ | 09.00–12.00 |\n| พุธ | 13.00–16.00 "
    "|",
    "ผู้ป่วยส่งต่อจาก รพ.บ้านสวนนที 1 ราย อาการ *STEMI* คาดว่าจะถึงภายใน 20 นาที",
    "ขอบคุณทุกท่านที่ร่วมซ้อมแผนอัคคีภัยประจำปี ผลการประเมินอยู่ในระดับ **ดีมาก**",
    "แจ้งเรียกคืนเวชภัณฑ์: ชุดให้สารน้ำ ล็อต *IV-2567-118* กรุณาส่งคืนคลังเวชภัณฑ์",
    "ประกาศวันหยุดชดเชย คลินิกนอกเวลาเปิดให้บริการตามปกติ",
    "สรุปตัวชี้วัดคุณภาพประจำไตรมาส ดูรายละเอียดในเอกสารแนบของกลุ่มงานพัฒนาคุณภาพ",
    "เตือน: อุณหภูมิตู้เย็นเก็บวัคซีน หอผู้ป่วย 3 สูงเกิน 8 °C กรุณาตรวจสอบทันที",
    "การประชุมวิชาการ *Update in Emergency Medicine* ได้หน่วยกิต CME 6 หน่วยกิต",
    "ขอเชิญร่วมบริจาคโลหิต ณ ห้องโถงชั้น 1 วันพฤหัสบดีนี้ เวลา 08.30–15.00 น.",
};

// These must match the names known to pictures::png(), which returns empty bytes for others.
const char *const kPictures[] = {"ward-beds.png", "dengue-map.png",   "vaccine-schedule.png",
                                 "er-status.png", "hand-hygiene.png", "drug-shortage.png"};

// Builds the profile document of one person. Most numbers derive from index, the position in
// people(): index 1 gives account moph-0002, position P101, licence 40037 and provider PV880101.
// Fields without a value are written as JSON null, so their keys are still present.
QJsonObject profileOf(const PersonSeed &p, int index) {
    QJsonArray organizations;
    // One organization for each hospital code, in the order of the list; a person without
    // hospitals gets an empty array, not a missing key.
    for (const char *code : p.hospitals) {
        // Stays null if no row matches, and is read without a test below, so the code has to exist
        // in kHospitals.
        const Hospital *h = nullptr;
        for (const Hospital &candidate : kHospitals)
            if (QLatin1String(candidate.code) == QLatin1String(code))
                h = &candidate;
        organizations.append(QJsonObject{
            {QStringLiteral("business_id"), QStringLiteral("B%1").arg(QLatin1String(code))},
            {QStringLiteral("position"), QString::fromUtf8(p.position)},
            {QStringLiteral("position_id"), QStringLiteral("P%1").arg(index + 100)},
            {QStringLiteral("affiliation"), QStringLiteral("สำนักงานปลัดกระทรวงสาธารณสุข")},
            {QStringLiteral("license_id"), QStringLiteral("ว.%1").arg(40000 + index * 37)},
            {QStringLiteral("hcode"), QLatin1String(code)},
            {QStringLiteral("level"), QStringLiteral("ชำนาญการ")},
            {QStringLiteral("hname_th"), QString::fromUtf8(h->name)},
            {QStringLiteral("hname_eng"), QString::fromUtf8(h->nameEn)},
            {QStringLiteral("tax_id"), QStringLiteral("099400%1").arg(QLatin1String(code))},
            {QStringLiteral("license_expired_date"), QStringLiteral("2030-12-31")},
            {QStringLiteral("expertise"), QJsonValue()},
            {QStringLiteral("moph_station_ref_code"), QLatin1String(code)},
            {QStringLiteral("moph_access_token_idp"), QJsonValue()},
            {QStringLiteral("address"),
             QJsonObject{{QStringLiteral("address"), QStringLiteral("99")},
                         {QStringLiteral("moo"), 3},
                         {QStringLiteral("building"), QJsonValue()},
                         {QStringLiteral("soi"), QJsonValue()},
                         {QStringLiteral("street"), QStringLiteral("ถนนสุขาภิบาล")},
                         {QStringLiteral("province"), QString::fromUtf8(h->province)},
                         {QStringLiteral("district"), QStringLiteral("เมือง")},
                         {QStringLiteral("sub_district"), QStringLiteral("ในเมือง")},
                         {QStringLiteral("zip_code"), QStringLiteral("99000")}}},
            {QStringLiteral("is_hr_admin"), false},
            {QStringLiteral("is_director"), index == 0},
        });
    }
    const QString firstTh = QString::fromUtf8(p.firstTh);
    const QString lastTh = QString::fromUtf8(p.lastTh);
    const QString firstEn = QString::fromUtf8(p.firstEn);
    const QString lastEn = QString::fromUtf8(p.lastEn);
    // The birth date is pieced together from digits: index 1 gives 1971-02-11. Months run from 1
    // to 9 and days from 10 to 19, so the date exists for each index; the two-digit year holds up
    // to index 29.
    return QJsonObject{
        {QStringLiteral("account_id"), QStringLiteral("moph-%1").arg(index + 1, 4, 10, QLatin1Char('0'))},
        {QStringLiteral("hash_cid"),
         QStringLiteral("%1").arg(qHash(firstEn + lastEn), 16, 16, QLatin1Char('0'))},
        {QStringLiteral("provider_id"),
         p.hasProviderId ? QJsonValue(QStringLiteral("PV%1").arg(880000 + index * 101)) : QJsonValue()},
        {QStringLiteral("title_th"), QString::fromUtf8(p.titleTh)},
        {QStringLiteral("special_title_th"), QJsonValue()},
        {QStringLiteral("name_th"), firstTh + QLatin1Char(' ') + lastTh},
        {QStringLiteral("name_eng"), firstEn + QLatin1Char(' ') + lastEn},
        {QStringLiteral("created_at"), QStringLiteral("2021-03-01T08:00:00.000Z")},
        {QStringLiteral("title_en"), QString::fromUtf8(p.titleEn)},
        {QStringLiteral("special_title_en"), QJsonValue()},
        {QStringLiteral("firstname_th"), firstTh},
        {QStringLiteral("lastname_th"), lastTh},
        {QStringLiteral("firstname_en"), firstEn},
        {QStringLiteral("lastname_en"), lastEn},
        {QStringLiteral("date_of_birth"),
         QStringLiteral("19%1-0%2-1%3").arg(70 + index).arg(1 + index % 9).arg(index % 10)},
        {QStringLiteral("organization"), organizations},
        {QStringLiteral("email"),
         QStringLiteral("%1.%2@example.org").arg(firstEn.toLower(), lastEn.left(1).toLower())},
    };
}

} // namespace

// The texts repeat: n and n + 20 give the same one, as there are 20.
QString demoNotice(int n) {
    const int count = int(std::size(kNotices));
    // The remainder of a negative number is negative in C++, so count is added before the second
    // remainder: -1 becomes 19, the last text.
    return QString::fromUtf8(kNotices[((n % count) + count) % count]);
}

// Expects an empty store and makes no check for earlier demo rows. The order matters: channels
// need the ids of people, notices need channels, and the read positions need the notices.
void fill(BackendStore &store) {
    // If anything below throws, the destructor undoes what was written through this connection, so
    // no half-filled store remains.
    sql::Transaction t(store.db());
    for (const Hospital &h : kHospitals)
        store.addHospital(QLatin1String(h.code), QString::fromUtf8(h.name));

    // Read once, so that all dates share the same base.
    const qint64 now = BackendStore::nowMs();
    // The LL suffix keeps the arithmetic in 64 bits; 60 days are 5,184,000,000 ms, more than a
    // 32-bit int holds.
    const qint64 day = 24LL * 3600 * 1000;
    const qint64 start = now - 60 * day;
    // Gets one id per entry of people(), in the same order, so a position there is also an index
    // here.
    QList<qint64> userIds;
    for (int i = 0; i < people().size(); ++i) {
        const PersonSeed &p = people().at(i);
        // The person's columns are copied out of the profile, not built a second time, so the two
        // can't disagree.
        const QJsonObject profile = profileOf(p, i);
        Person person;
        person.accountId = profile.value(QStringLiteral("account_id")).toString();
        person.nameTh = profile.value(QStringLiteral("name_th")).toString();
        person.nameEn = profile.value(QStringLiteral("name_eng")).toString();
        // toString() on the JSON null of a person without a provider id gives an empty string.
        person.providerId = profile.value(QStringLiteral("provider_id")).toString();
        person.profile = profile;
        person.note = QString::fromUtf8(p.note);
        QStringList codes;
        for (const char *code : p.hospitals)
            codes.append(QLatin1String(code));
        // The dates start 300 days before the first notice, one day apart, which puts each person
        // well ahead of the first channel.
        userIds.append(store.addPerson(person, codes, start - 300 * day + i * day));
    }

    QList<qint64> channelIds;
    for (int i = 0; i < channelSeeds().size(); ++i) {
        const ChannelSeed &c = channelSeeds().at(i);
        BackendStore::NewChannel channel;
        channel.name = QString::fromUtf8(c.name);
        // Taken from the converted name, so the topic follows the name when a seed is renamed.
        channel.topic = topicOf(channel.name);
        channel.description = QString::fromUtf8(c.description);
        channel.typeId = c.typeId;
        channel.isReqApprove = c.isReqApprove;
        // The seed holds a position in people(); the table needs the database id.
        channel.creater = userIds.at(c.creater);
        for (const char *code : c.hospitals)
            channel.hospcodes.append(QLatin1String(code));
        // Seeding runs inside one transaction: the channel is written through the same rules.
        sql::Statement(
            store.db(),
            "INSERT INTO channels(name, topic, description, type_id, is_req_approve, creater, created_at,"
            " last_activity) VALUES(?, ?, ?, ?, ?, ?, ?, ?)",
            {channel.name, channel.topic, channel.description, channel.typeId, channel.isReqApprove,
             channel.creater, start - (12 - i) * day, start - (12 - i) * day})
            .run();
        // Must be read before the hospital rows are inserted, since each insert on this connection
        // can replace the value.
        const qint64 id = store.db().lastInsertId();
        // Stores the order of the hospitals, counted from 0, so that it can be restored when
        // reading.
        int position = 0;
        for (const QString &code : std::as_const(channel.hospcodes))
            sql::Statement(store.db(),
                           "INSERT INTO channel_hospitals(channel_id, hospcode, position) VALUES(?, ?, ?)",
                           {id, code, position++})
                .run();
        channelIds.append(id);
        // Channel i dates from 12 - i days before the first notice, and its creator follows from
        // that moment. The others join a day later; for the last channel, i = 11, that is exactly
        // the time of the first notice, so nobody joins after posting has begun.
        store.addFollower(channel.creater, id, start - (12 - i) * day);
        for (int f : c.followers)
            store.addFollower(userIds.at(f), id, start - (11 - i) * day);
    }

    // 500 notices spread over 60 days, oldest first, so their ids sort in posting order.
    const int total = 500;
    // n = 0, 1, 2 go to channels 0, 7 and 2. The n / 12 term moves the order on by one after each
    // round, so the rounds don't all look alike. In the end eight channels have 42 notices and
    // four have 41.
    for (int n = 0; n < total; ++n) {
        // 7 and 12 share no factor: consecutive notices go round every channel.
        const int c = (n * 7 + n / 12) % int(channelIds.size());
        BackendStore::NewNotice notice;
        notice.channelId = channelIds.at(c);
        // The author is the creator of the channel, looked up again through its position in
        // people().
        notice.sender = userIds.at(channelSeeds().at(c).creater);
        // Steps by 3 and adds the channel, so neighbouring notices differ: n = 1 in channel 7
        // takes text 10.
        notice.content = demoNotice(n * 3 + c);
        // Multiplies before dividing to keep the fraction of a day. Notices are 172.8 minutes
        // apart and the extra is at most 12 minutes, so the times still rise with n and the last
        // one stays before now.
        notice.createdAtMs = start + (60 * day) * n / total + (n % 13) * 60 * 1000;
        // True for n = 5, 88, 171, 254, 337 and 420. There n / 83 runs from 0 to 5, so each
        // picture is used once.
        if (n % 83 == 5)
            notice.imagePath = QLatin1String(kPictures[(n / 83) % std::size(kPictures)]);
        // Seed notices bypass the session check: the author is the caller.
        (void)store.postNotice(notice.sender, notice);
    }
    store.clearOutbox();

    // Readers have read most of it: a few unread notices per channel, the rest read.
    sql::Statement subs(store.db(), "SELECT subscribe_id, channel_id FROM subscribes");
    // Collected first, so the query on subscribes has finished before the loop updates the same
    // table.
    QList<QPair<qint64, qint64>> rows;
    while (subs.next())
        rows.append({subs.integer(0), subs.integer(1)});
    // Creators have rows here too and get an unread count like the others. The UPDATE after the
    // loop sets them right, so it has to stay behind it.
    for (const auto &[subscribeId, channelId] : rows) {
        // Gives 0 to 5, spread by id: subscription 4 gets 28 % 6 = 4 unread.
        const int unread = int((subscribeId * 7) % 6);
        // Newest first, one more than the unread count: the extra id is the newest notice already
        // read.
        QStringList newest;
        sql::Statement m(store.db(), "SELECT id FROM messages WHERE channel_id = ? ORDER BY seq DESC LIMIT ?",
                         {channelId, unread + 1});
        while (m.next())
            newest.append(m.text(0));
        // A channel without notices has no read position to set.
        if (newest.isEmpty())
            continue;
        // Keeps one notice back as the last one read. With unread = 4 and five ids it stays 4;
        // with only three ids it would drop to 2.
        const int actual = int(std::min<qsizetype>(unread, newest.size() - 1));
        // With actual = 4, newest[4] is the last one read and newest[3] the oldest unread. With 0,
        // newest[0] is the last one read and the empty QVariant is stored as NULL.
        sql::Statement(
            store.db(),
            "UPDATE subscribes SET unread_count = ?, last_read_message_id = ?, unread_message_id = ?"
            " WHERE subscribe_id = ?",
            {actual, newest.at(actual), actual > 0 ? QVariant(newest.at(actual - 1)) : QVariant(),
             subscribeId})
            .run();
    }
    // The creator of a channel has read everything in it.
    store.db().exec("UPDATE subscribes SET unread_count = 0, unread_message_id = NULL,"
                    " last_read_message_id = (SELECT last_message_id FROM channels c"
                    "                         WHERE c.channel_id = subscribes.channel_id)"
                    " WHERE google_user_id = (SELECT creater FROM channels c WHERE c.channel_id = "
                    "subscribes.channel_id)");
    // Has to be the last step: whatever throws before it takes the whole seed back.
    t.commit();
}

} // namespace seed
