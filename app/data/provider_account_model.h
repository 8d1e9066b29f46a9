/*
 * Maps a staff profile between JSON and typed values through three nested records: a profile holds
 * a list of organizations, and an organization may hold one address. Each record pairs its JSON
 * keys with pointers to its members in fields(), and fromJson and toJson leave the conversion to
 * the shared recordFromJson and recordToJson templates. No key is handled by hand, so a new member
 * also needs an entry in that table. The records are plain values and share no state.
 */
#pragma once

#include "core/record_fields.h"

/// @brief The address of a facility in a staff profile.
struct APP_EXPORT Address {
    // An empty optional means that no value was given, which stays distinct from an empty string.
    std::optional<QString> address;
    // Held as a raw QJsonValue, so the member itself does not fix the JSON type, unlike the typed
    // optionals around it. It starts as Null rather than Undefined because Qt removes a key from a
    // QJsonObject when an Undefined value is inserted.
    QJsonValue moo = QJsonValue(QJsonValue::Null);
    QJsonValue building = QJsonValue(QJsonValue::Null);
    QJsonValue soi = QJsonValue(QJsonValue::Null);
    QJsonValue street = QJsonValue(QJsonValue::Null);
    std::optional<QString> province;
    std::optional<QString> district;
    std::optional<QString> sub_district;
    std::optional<QString> zip_code;

    static constexpr const char *recordName = "Address";
    // Reading and writing share this one table, so the two directions cannot drift apart. The
    // quoted text is the key on the wire: renaming a member leaves the JSON unchanged, while
    // editing the text changes the format.
    static constexpr auto fields() {
        return std::make_tuple(field("address", &Address::address), field("moo", &Address::moo),
                               field("building", &Address::building), field("soi", &Address::soi),
                               field("street", &Address::street), field("province", &Address::province),
                               field("district", &Address::district),
                               field("sub_district", &Address::sub_district),
                               field("zip_code", &Address::zip_code));
    }
    [[nodiscard]] static Address fromJson(const QJsonObject &json) { return recordFromJson<Address>(json); }
    [[nodiscard]] JsonFields toJson() const { return recordToJson(*this); }
};

/// @brief One organization (health-care facility) of a staff profile; "hcode" is its facility code.
struct APP_EXPORT Organization {
    std::optional<QString> business_id;
    std::optional<QString> position;
    std::optional<QString> position_id;
    std::optional<QString> affiliation;
    std::optional<QString> license_id;
    std::optional<QString> hcode;
    std::optional<QString> level;
    std::optional<QString> hname_th;
    std::optional<QString> hname_eng;
    std::optional<QString> tax_id;
    // Stays raw JSON, so nothing here parses it as a date; a caller has to check its type first,
    // in contrast to date_of_birth in the profile.
    QJsonValue license_expired_date = QJsonValue(QJsonValue::Null);
    QJsonValue expertise = QJsonValue(QJsonValue::Null);
    std::optional<QString> moph_station_ref_code;
    std::optional<QString> moph_access_token_idp;
    // std::optional needs a complete type, so Address has to stay defined above this struct.
    std::optional<Address> address;
    // Three states: true, false and not stated. Testing the optional itself only asks whether a
    // value was given, so a stored false passes that test; compare with true to ask for the right.
    std::optional<bool> is_hr_admin;
    std::optional<bool> is_director;

    static constexpr const char *recordName = "Organization";
    // Most entries have the same member type, so the compiler accepts a key paired with the wrong
    // member and the two values would silently change places. Check each pair when editing.
    static constexpr auto fields() {
        return std::make_tuple(
            field("business_id", &Organization::business_id), field("position", &Organization::position),
            field("position_id", &Organization::position_id),
            field("affiliation", &Organization::affiliation), field("license_id", &Organization::license_id),
            field("hcode", &Organization::hcode), field("level", &Organization::level),
            field("hname_th", &Organization::hname_th), field("hname_eng", &Organization::hname_eng),
            field("tax_id", &Organization::tax_id),
            field("license_expired_date", &Organization::license_expired_date),
            field("expertise", &Organization::expertise),
            field("moph_station_ref_code", &Organization::moph_station_ref_code),
            field("moph_access_token_idp", &Organization::moph_access_token_idp),
            field("address", &Organization::address), field("is_hr_admin", &Organization::is_hr_admin),
            field("is_director", &Organization::is_director));
    }
    [[nodiscard]] static Organization fromJson(const QJsonObject &json) {
        return recordFromJson<Organization>(json);
    }
    [[nodiscard]] JsonFields toJson() const { return recordToJson(*this); }
};

/// @brief The staff profile of the Provider ID service: names and the organizations of the person.
///
/// Every member is optional; "organization" absent reads as an empty list. fromJson raises
/// RecordError naming the key of a value of the wrong type; toJson writes every key in this order.
struct APP_EXPORT ProviderAcount {
    std::optional<QString> account_id;
    std::optional<QString> hash_cid;
    std::optional<QString> provider_id;
    std::optional<QString> title_th;
    std::optional<QString> special_title_th;
    std::optional<QString> name_th;
    std::optional<QString> name_eng;
    QJsonValue created_at = QJsonValue(QJsonValue::Null);
    QJsonValue title_en = QJsonValue(QJsonValue::Null);
    std::optional<QString> special_title_en;
    std::optional<QString> firstname_th;
    std::optional<QString> lastname_th;
    std::optional<QString> firstname_en;
    std::optional<QString> lastname_en;
    // A calendar date without time or zone. The empty optional marks a missing date, so callers
    // test that before using the QDate.
    std::optional<QDate> date_of_birth;
    // Not optional, unlike the other members: once read, an absent key and an empty array look the
    // same, and the difference cannot be restored on writing.
    QList<Organization> organization;

    static constexpr const char *recordName = "ProviderAcount";
    static constexpr auto fields() {
        return std::make_tuple(
            field("account_id", &ProviderAcount::account_id), field("hash_cid", &ProviderAcount::hash_cid),
            field("provider_id", &ProviderAcount::provider_id), field("title_th", &ProviderAcount::title_th),
            field("special_title_th", &ProviderAcount::special_title_th),
            field("name_th", &ProviderAcount::name_th), field("name_eng", &ProviderAcount::name_eng),
            field("created_at", &ProviderAcount::created_at), field("title_en", &ProviderAcount::title_en),
            field("special_title_en", &ProviderAcount::special_title_en),
            field("firstname_th", &ProviderAcount::firstname_th),
            field("lastname_th", &ProviderAcount::lastname_th),
            field("firstname_en", &ProviderAcount::firstname_en),
            field("lastname_en", &ProviderAcount::lastname_en),
            field("date_of_birth", &ProviderAcount::date_of_birth),
            field("organization", &ProviderAcount::organization));
    }
    // Builds a new profile and returns it by value; when RecordError is raised the caller receives
    // no half-filled object.
    [[nodiscard]] static ProviderAcount fromJson(const QJsonObject &json) {
        return recordFromJson<ProviderAcount>(json);
    }
    [[nodiscard]] JsonFields toJson() const { return recordToJson(*this); }
};
