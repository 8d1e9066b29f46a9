// Stand-ins for the MOPH identity service and the Provider ID service: an authorization page that
// lists the demo people, single-use codes, and expiring tokens, all checked.
#include "dev_server.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <QUrl>
#include <QUrlQuery>

using Method = QHttpServerRequest::Method;

namespace {

// Five minutes, 300000 ms, from the redirect to the token call.
constexpr qint64 kCodeLifetimeMs = 5 * 60 * 1000;
// One hour. Clients are told this in seconds: 3600000 / 1000 gives an expires_in of 3600.
constexpr qint64 kTokenLifetimeMs = 60 * 60 * 1000;

// Draws from the operating system's generator, because the results serve as codes, tokens and
// session ids. The bound 62 is the alphabet's length without its closing zero byte, so the index
// runs from 0 to 61; the two must change together. Letters and digits alone can go into a URL, a
// cookie or a header without escaping.
QString randomText(int length) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString out;
    out.reserve(length);
    for (int i = 0; i < length; ++i)
        out.append(QLatin1Char(alphabet[QRandomGenerator::system()->bounded(62)]));
    return out;
}

// The escaping covers <, >, & and the double quote, but not the single quote, so attributes built
// from it must use double quotes.
QString html(const QString &text) {
    return text.toHtmlEscaped();
}

/// Drops what has expired, so unused codes and tokens do not pile up.
template <class Map> void purge(Map &grants) {
    // Runs only when a new entry is about to be added, so an expired one can stay in the map for a
    // while. That is why the handlers also compare the expiry themselves. Both use a strict "less
    // than": an entry is still good in the very millisecond it expires.
    const qint64 now = BackendStore::nowMs();
    grants.removeIf([now](const auto &entry) { return entry.value().expiresAtMs < now; });
}

// The title is escaped here but the content is inserted as markup, so callers must escape the
// values they put into it. Both are filled in by one arg() call, which does not search the
// inserted text for further place markers.
Reply page(int status, const QString &title, const QString &content) {
    const QString body =
        QStringLiteral(
            "<!DOCTYPE html><html lang=\"th\"><head><meta charset=\"utf-8\">"
            "<meta name=\"viewport\" content=\"width=device-width\"><title>%1</title><style>"
            "body{font-family:Sarabun,sans-serif;margin:0;background:#eef5f1;color:#1d2b24}"
            "header{background:#0b7a43;color:#fff;padding:20px 24px}"
            "header h1{margin:0;font-size:22px}header p{margin:4px 0 0;opacity:.85}"
            "main{padding:16px 24px}"
            "a.person{display:block;background:#fff;border-radius:12px;padding:14px 16px;margin:10px 0;"
            "text-decoration:none;color:inherit;box-shadow:0 1px 3px rgba(0,0,0,.15)}"
            "a.person:hover{outline:2px solid #0b7a43}"
            ".name{font-size:18px;font-weight:600}.en{color:#53685d}.note{color:#8a5a00;font-size:14px}"
            ".error{background:#fde8e8;color:#9b1c1c;padding:16px;border-radius:12px}"
            "</style></head><body><header><h1>MOPH ID</h1><p>%1</p></header><main>%2</main></body></html>")
            .arg(html(title), content);
    return Reply{status, "text/html; charset=utf-8", body.toUtf8(), {}};
}

/// A failed identity call, with the success member the client tests set to the failure status.
Reply identityError(const char *member, int status, const QString &message) {
    // The same number goes into the body and the HTTP status. The member's name is a parameter
    // because the MOPH token call reports "status_code" and the provider calls report "status".
    return Reply::json(QJsonObject{{QLatin1String(member), status}, {QStringLiteral("message"), message}},
                       status);
}

} // namespace

// Registers the sign-in chain in the order a client walks it: the account page, the authorization
// that issues a code, the code for a MOPH token, that token for a provider token, and the provider
// token for the staff profile. Each step leaves a Grant or session in a member map that a later
// step looks up. None of these routes asks for the backend's bearer token; they check client ids,
// secrets, codes and tokens themselves.
void DevServer::addIdentityRoutes() {
    // The authorization page: the person picks a demo account; the page then redirects.
    on(Method::Get, QStringLiteral("/moph/oauth/redirect"), false, [this](RequestContext &c) {
        const QString clientId = c.queryText(QStringLiteral("client_id"));
        const QString redirectUri = c.queryText(QStringLiteral("redirect_uri"));
        const QString state = c.queryText(QStringLiteral("state"));
        // The redirect address must equal the configured one character for character, so even an
        // added slash is refused. A mismatch is answered with a page and not a redirect, so the
        // browser is not sent to an address that is not registered.
        if (c.queryText(QStringLiteral("response_type")) != QLatin1String("code") ||
            clientId != m_settings.mophClientId || redirectUri != m_settings.redirectUri || state.isEmpty())
            return page(
                400, QStringLiteral("คำขอเข้าสู่ระบบไม่ถูกต้อง"),
                QStringLiteral("<p class=\"error\">response_type, client_id, redirect_uri or state is "
                               "missing or does not match the registered client.</p>"));
        // A browser that still holds the identity service's session cookie is signed in at once.
        const QString cookies = QString::fromLatin1(c.request().value("Cookie"));
        // A header such as "a=1; moph_sso=X" splits into "a=1" and " moph_sso=X"; the trim removes
        // the leading space before the name is compared. Without a Cookie header the loop does not
        // run and the account list is shown.
        for (const QString &cookie : cookies.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString pair = cookie.trimmed();
            if (!pair.startsWith(QLatin1String("moph_sso=")))
                continue;
            // 9 is the length of "moph_sso=". The sessions live in memory, so a cookie from before
            // a restart is unknown here and the person picks an account again.
            const QString account = m_ssoSessions.value(pair.mid(9));
            if (account.isEmpty())
                continue;
            // The known account goes through the same authorize address as a click on the list, so
            // codes are issued in one place only.
            QUrl next(QStringLiteral("/moph/oauth/authorize"));
            QUrlQuery query;
            query.addQueryItem(QStringLiteral("account"), account);
            query.addQueryItem(QStringLiteral("client_id"), clientId);
            query.addQueryItem(QStringLiteral("redirect_uri"), redirectUri);
            query.addQueryItem(QStringLiteral("state"), state);
            next.setQuery(query);
            Reply reply = page(302, QStringLiteral("กำลังเข้าสู่ระบบ"), {});
            reply.headers.append({"Location", next.toEncoded()});
            return reply;
        }
        QString list;
        for (const Person &p : m_store->listedPeople()) {
            // The link carries the client's parameters along, since nothing about this request is
            // stored on the server between the two pages.
            QUrl next(QStringLiteral("/moph/oauth/authorize"));
            QUrlQuery query;
            query.addQueryItem(QStringLiteral("account"), p.accountId);
            query.addQueryItem(QStringLiteral("client_id"), clientId);
            query.addQueryItem(QStringLiteral("redirect_uri"), redirectUri);
            query.addQueryItem(QStringLiteral("state"), state);
            next.setQuery(query);
            // The address is first URL-encoded and then HTML-escaped, so the "&" between
            // parameters becomes "&amp;" inside href. All five values go into one arg() call on
            // purpose: with chained calls, a sequence like %3A in the encoded address could be
            // taken for the marker %3.
            list += QStringLiteral("<a class=\"person\" id=\"%1\" href=\"%2\"><div class=\"name\">%3</div>"
                                   "<div class=\"en\">%4</div><div class=\"note\">%5</div></a>")
                        .arg(html(p.accountId), html(next.toString(QUrl::FullyEncoded)), html(p.nameTh),
                             html(p.nameEn), html(p.note));
        }
        return page(200, QStringLiteral("เลือกบัญชีผู้ใช้งานเพื่อเข้าสู่ระบบ (บัญชีสาธิต)"), list);
    });
    on(Method::Get, QStringLiteral("/moph/oauth/authorize"), false, [this](RequestContext &c) {
        const QString redirectUri = c.queryText(QStringLiteral("redirect_uri"));
        const QString state = c.queryText(QStringLiteral("state"));
        // Checked again because this address can be opened directly, without passing through the
        // account page.
        if (c.queryText(QStringLiteral("client_id")) != m_settings.mophClientId ||
            redirectUri != m_settings.redirectUri || state.isEmpty())
            return page(
                400, QStringLiteral("คำขอเข้าสู่ระบบไม่ถูกต้อง"),
                QStringLiteral("<p class=\"error\">client_id, redirect_uri or state does not match.</p>"));
        const QString account = c.queryText(QStringLiteral("account"));
        // Comes before any code is made, so a stored code belongs to an account the store knew at
        // that moment.
        if (!m_store->personByAccount(account))
            return page(404, QStringLiteral("ไม่พบบัญชีผู้ใช้งาน"),
                        QStringLiteral("<p class=\"error\">Unknown account.</p>"));
        const QString code = randomText(32);
        purge(m_codes);
        // The redirect address is kept with the code so that the token call can demand the same
        // one.
        m_codes.insert(code, Grant{account, redirectUri, BackendStore::nowMs() + kCodeLifetimeMs});
        QUrl target(redirectUri);
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("code"), code);
        // The state goes back unchanged, which lets the client match this answer to the request it
        // started.
        query.addQueryItem(QStringLiteral("state"), state);
        target.setQuery(query);
        Reply reply = page(302, QStringLiteral("กำลังกลับไปยังแอปพลิเคชัน"), {});
        reply.headers.append({"Location", target.toEncoded()});
        // The identity service remembers the browser, as a single sign-on service does.
        const QString session = randomText(32);
        m_ssoSessions.insert(session, account);
        // 28800 seconds are eight hours. The path limits the cookie to addresses under /moph,
        // HttpOnly hides it from page scripts, and Lax still lets the browser send it when another
        // site or program opens the sign-in page as a top-level navigation.
        reply.headers.append({"Set-Cookie", "moph_sso=" + session.toLatin1() +
                                                "; Path=/moph; Max-Age=28800; HttpOnly; SameSite=Lax"});
        return reply;
    });

    // The MOPH token call: a single-use code for an access token.
    on(Method::Post, QStringLiteral("/moph/api/v1/token"), false, [this](RequestContext &c) {
        // The grant type and the client are checked before the code is touched, so a call with a
        // wrong secret does not use the code up.
        if (c.bodyText(QStringLiteral("grant_type")) != QLatin1String("authorization_code"))
            return identityError("status_code", 400, QStringLiteral("grant_type must be authorization_code"));
        if (c.bodyText(QStringLiteral("client_id")) != m_settings.mophClientId ||
            c.bodyText(QStringLiteral("client_secret")) != m_settings.mophClientSecret)
            return identityError("status_code", 401, QStringLiteral("invalid client"));
        const QString code = c.bodyText(QStringLiteral("code"));
        const Grant grant = m_codes.take(code); // single use, also when the rest is wrong
        // For an unknown code take() gives a default Grant, whose accountId is empty; a code that
        // was already used looks the same. A code issued at time t is accepted up to and including
        // t + 300000 ms.
        if (grant.accountId.isEmpty() || grant.expiresAtMs < BackendStore::nowMs())
            return identityError("status_code", 400, QStringLiteral("the code is unknown, used or expired"));
        if (c.bodyText(QStringLiteral("redirect_uri")) != grant.redirectUri)
            return identityError("status_code", 400,
                                 QStringLiteral("redirect_uri differs from the authorization"));
        const QString token = randomText(48);
        purge(m_mophTokens);
        // The redirect address stays empty because it matters only for codes; the token lookups
        // read just the account and the expiry.
        m_mophTokens.insert(token, Grant{grant.accountId, {}, BackendStore::nowMs() + kTokenLifetimeMs});
        return Reply::json(QJsonObject{
            {QStringLiteral("status_code"), 200},
            {QStringLiteral("message"), QStringLiteral("success")},
            {QStringLiteral("data"), QJsonObject{{QStringLiteral("access_token"), token},
                                                 {QStringLiteral("token_type"), QStringLiteral("Bearer")},
                                                 {QStringLiteral("expires_in"), kTokenLifetimeMs / 1000},
                                                 {QStringLiteral("account_id"), grant.accountId}}},
        });
    });

    // The Provider ID token: a MOPH access token for a provider token, for people with a Provider ID.
    on(Method::Post, QStringLiteral("/provider/api/v1/services/token"), false, [this](RequestContext &c) {
        if (c.bodyText(QStringLiteral("client_id")) != m_settings.providerClientId ||
            c.bodyText(QStringLiteral("secret_key")) != m_settings.providerSecretKey)
            return identityError("status", 401, QStringLiteral("invalid client_id or secret_key"));
        if (c.bodyText(QStringLiteral("token_by")) != QLatin1String("Health ID"))
            return identityError("status", 400, QStringLiteral("token_by must be Health ID"));
        // Looked up and not taken out, unlike the code: one MOPH token can be exchanged repeatedly
        // until it expires.
        const auto grant = m_mophTokens.constFind(c.bodyText(QStringLiteral("token")));
        if (grant == m_mophTokens.cend() || grant->expiresAtMs < BackendStore::nowMs())
            return identityError("status", 401,
                                 QStringLiteral("the MOPH access token is unknown or expired"));
        // The grant holds only the account id, so the person is read from the store at each call.
        // Someone without a Provider ID can sign in at MOPH but stops here with 404.
        const std::optional<Person> person = m_store->personByAccount(grant->accountId);
        if (!person || person->providerId.isEmpty())
            return identityError("status", 404, QStringLiteral("this person has no Provider ID"));
        const QString token = randomText(48);
        // This changes m_providerTokens only. The iterator in grant points into m_mophTokens and
        // so is still valid on the next line; purging that map here would break it.
        purge(m_providerTokens);
        m_providerTokens.insert(token, Grant{grant->accountId, {}, BackendStore::nowMs() + kTokenLifetimeMs});
        return Reply::json(QJsonObject{
            {QStringLiteral("status"), 200},
            {QStringLiteral("message"), QStringLiteral("success")},
            {QStringLiteral("data"), QJsonObject{{QStringLiteral("access_token"), token},
                                                 {QStringLiteral("token_type"), QStringLiteral("Bearer")},
                                                 {QStringLiteral("expires_in"), kTokenLifetimeMs / 1000},
                                                 {QStringLiteral("username"), person->providerId}}},
        });
    });

    // The staff profile of the provider token's person.
    on(Method::Post, QStringLiteral("/provider/api/v1/services/moph-idp/profile-staff"), false,
       [this](RequestContext &c) {
           // This call needs two proofs: the client's id and secret in the body, and the person's
           // provider token in the header.
           if (c.bodyText(QStringLiteral("client_id")) != m_settings.providerClientId ||
               c.bodyText(QStringLiteral("secret_key")) != m_settings.providerSecretKey)
               return identityError("status", 401, QStringLiteral("invalid client_id or secret_key"));
           const QByteArray header = c.request().value("Authorization");
           // 7 is the length of "Bearer " with its space. A shorter or missing header gives an
           // empty text here without failing, and the condition below tests the prefix first, so
           // the iterator is read only after it is known not to be the end.
           const auto grant = m_providerTokens.constFind(QString::fromLatin1(header.mid(7)));
           if (!header.startsWith("Bearer ") || grant == m_providerTokens.cend() ||
               grant->expiresAtMs < BackendStore::nowMs())
               return identityError("status", 401,
                                    QStringLiteral("the provider token is unknown or expired"));
           const std::optional<Person> person = m_store->personByAccount(grant->accountId);
           if (!person)
               return identityError("status", 404, QStringLiteral("no staff profile"));
           // Works on a copy, so removing the email changes this answer and not the person that
           // was read.
           QJsonObject profile = person->profile;
           profile.remove(QStringLiteral("email"));
           return Reply::json(QJsonObject{{QStringLiteral("status"), 200},
                                          {QStringLiteral("message"), QStringLiteral("success")},
                                          {QStringLiteral("data"), profile}});
       });
}
