/*
 * Turns a JSON settings file into a checked AppConfig and keeps one copy for the whole program.
 * The usual path is locate() to choose the file, load() to read it, then setGlobal() to publish
 * the result that global() hands out. load() does the work that needs the file system: it judges
 * who may write the file, parses it and reads the extra certificates. fromJson() checks the
 * settings themselves through Reader, so it can also run on an object that came from no file.
 * Problems are raised as ConfigError, and the first one found ends the work, so a half-filled
 * configuration is not returned.
 */
#include "app_config.h"

#include "cipher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QStandardPaths>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Typed access to the settings tree. The getters look a value up with at() and report through
// fail(), so a caller gets a value of the right type or an exception. Absent and null are treated
// alike: both mean "not set".
class Reader {
public:
    explicit Reader(const QJsonObject &root)
        : m_root(root) {}

    /// The value at a dotted path ("backend.host"); undefined when any part is absent.
    QJsonValue at(const QString &path) const {
        // Walks down one object per part: "backend.host" takes "backend" from the root, then
        // "host" from that. If "backend" is a string or absent, the walk stops with undefined, so
        // the setting counts as missing. A null at the end of the path comes back as null, which
        // is why callers test for both.
        QJsonValue v = m_root;
        for (const auto &part : path.split(QLatin1Char('.'))) {
            if (!v.isObject())
                return QJsonValue(QJsonValue::Undefined);
            v = v.toObject().value(part);
        }
        return v;
    }

    // Static, so fromJson() can report rules of its own in the same wording. Being noreturn, it
    // lets the getters go on after a failed check without a return. Callers pass the setting's
    // name and the rule, not the offending value, which may be a secret.
    [[noreturn]] static void fail(const QString &path, const QString &what) {
        throw ConfigError(QStringLiteral("Configuration setting \"%1\" %2").arg(path, what).toStdString());
    }

    // Without a fallback the setting is required. The fallback stands in only for an absent or
    // null value; a value of the wrong type fails even when there is one.
    QString text(const QString &path, std::optional<QString> fallback = std::nullopt) const {
        const QJsonValue v = at(path);
        if (v.isUndefined() || v.isNull()) {
            if (fallback)
                return *fallback;
            fail(path, QStringLiteral("is missing"));
        }
        if (!v.isString())
            fail(path, QStringLiteral("must be a string"));
        // A blank text is refused for optional settings too: to leave one unset, omit it or write
        // null. Trimming serves this test only, and the text is returned with its spaces.
        if (v.toString().trimmed().isEmpty())
            fail(path, QStringLiteral("must not be empty"));
        return v.toString();
    }

    int port(const QString &path, int fallback) const {
        const QJsonValue v = at(path);
        if (v.isUndefined() || v.isNull())
            return fallback;
        // toInteger() gives the -1 default for anything that is not a whole number, so 443.5 and
        // the text "443" both fall below 1 and fail, as do 0 and 65536.
        const qint64 port = v.toInteger(-1);
        if (!v.isDouble() || port < 1 || port > 65535)
            fail(path, QStringLiteral("must be a port number from 1 to 65535"));
        return int(port);
    }

    QUrl url(const QString &path, const QStringList &schemes) const {
        const QUrl u(text(path), QUrl::StrictMode);
        if (!u.isValid() || u.host().isEmpty() || !schemes.contains(u.scheme()))
            fail(path, QStringLiteral("must be an address starting with %1")
                           .arg(schemes.join(QStringLiteral("://, ")) + QStringLiteral("://")));
        return u;
    }

    bool boolean(const QString &path, bool fallback) const {
        const QJsonValue v = at(path);
        if (v.isUndefined() || v.isNull())
            return fallback;
        if (!v.isBool())
            fail(path, QStringLiteral("must be true or false"));
        return v.toBool();
    }

    // An absent setting gives nullopt, while an empty object {} gives an optional that holds a
    // value, so callers can tell the two apart.
    std::optional<QJsonObject> object(const QString &path) const {
        const QJsonValue v = at(path);
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        if (!v.isObject())
            fail(path, QStringLiteral("must be an object"));
        return v.toObject();
    }

private:
    QJsonObject m_root;
};

// The single slot behind setGlobal() and global(). As a local static it is created at first use,
// so it does not depend on the order in which other files' statics are initialised.
std::optional<AppConfig> &globalConfig() {
    static std::optional<AppConfig> config;
    return config;
}

} // namespace

// Settings are checked in the order below, so with several mistakes only the first is reported. It
// leaves sourcePath and extraCaCertificates empty; load() fills them.
AppConfig AppConfig::fromJson(const QJsonObject &root) {
    const Reader r(root);
    const QStringList http{QStringLiteral("https"), QStringLiteral("http")};
    AppConfig c;

    c.backendScheme = r.text(QStringLiteral("backend.scheme"), QStringLiteral("https"));
    // Compared as written, unlike the scheme of a whole address: "HTTPS" is refused here.
    if (!http.contains(c.backendScheme))
        Reader::fail(QStringLiteral("backend.scheme"), QStringLiteral("must be \"https\" or \"http\""));
    c.backendHost = r.text(QStringLiteral("backend.host"));
    if (c.backendHost.contains(QLatin1Char('/')) || c.backendHost.contains(QLatin1Char(' ')))
        Reader::fail(QStringLiteral("backend.host"),
                     QStringLiteral("must be a host name without scheme or path"));
    c.backendPort = r.port(QStringLiteral("backend.port"), 443);

    c.brokerUrl = r.url(QStringLiteral("broker.url"), {QStringLiteral("wss"), QStringLiteral("ws")});
    c.brokerLogin = r.text(QStringLiteral("broker.login"));
    c.brokerPasscode = r.text(QStringLiteral("broker.passcode"));
    // The null QString is still a fallback, so an absent virtual host gives an empty text instead
    // of an error. The other optional texts passed QString() work the same way.
    c.brokerVirtualHost = r.text(QStringLiteral("broker.virtualHost"), QString());

    c.mophBaseUrl = r.url(QStringLiteral("moph.baseUrl"), http);
    c.mophClientId = r.text(QStringLiteral("moph.clientId"));
    c.mophClientSecret = r.text(QStringLiteral("moph.clientSecret"));
    c.providerIdBaseUrl = r.url(QStringLiteral("providerId.baseUrl"), http);
    c.providerIdClientId = r.text(QStringLiteral("providerId.clientId"));
    c.providerIdSecretKey = r.text(QStringLiteral("providerId.secretKey"));
    c.signInRedirectUri = r.url(QStringLiteral("signIn.redirectUri"), http);
    c.signInTestProfile = r.object(QStringLiteral("signIn.testProfile"));
    c.signInTestAccessToken = r.text(QStringLiteral("signIn.testAccessToken"), QString());

    c.cipherKey = r.text(QStringLiteral("cipher.key"));
    // checkKey() and checkIv() return the reason as text and an empty text when all is well, hence
    // the test for a non-empty result.
    if (const QString problem = SessionCipher::checkKey(c.cipherKey); !problem.isEmpty())
        Reader::fail(QStringLiteral("cipher.key"), QStringLiteral("is invalid: ") + problem);
    c.cipherIv = r.text(QStringLiteral("cipher.iv"));
    if (const QString problem = SessionCipher::checkIv(c.cipherIv); !problem.isEmpty())
        Reader::fail(QStringLiteral("cipher.iv"), QStringLiteral("is invalid: ") + problem);

    c.updateHost = r.url(QStringLiteral("update.host"), http);
    // An absent key leaves updatePublicKey empty, which the loopback rule further down then
    // judges. A key that is present must decode to exactly 32 bytes, which is 44 Base64 characters
    // with padding.
    if (const QString key = r.text(QStringLiteral("update.publicKey"), QString()); !key.isEmpty()) {
        c.updatePublicKey = QByteArray::fromBase64(key.toLatin1());
        if (c.updatePublicKey.size() != 32)
            Reader::fail(QStringLiteral("update.publicKey"),
                         QStringLiteral("is not a base64 Ed25519 public key"));
    }
    // Without a key whoever can change the manifest on its way chooses the installer and its SHA-256:
    // only a development update host on this machine may go without one.
    if (c.updatePublicKey.isEmpty() && !QHostAddress(c.updateHost.host()).isLoopback() &&
        c.updateHost.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
        Reader::fail(QStringLiteral("update.publicKey"),
                     QStringLiteral("is missing (required unless update.host is this machine)"));
    c.avatarBaseUrl = r.url(QStringLiteral("avatar.baseUrl"), http);
    c.signOutAnimationUrl = r.url(QStringLiteral("signOut.animationUrl"), http);
    c.extraCaFile = r.text(QStringLiteral("tls.extraCaFile"), QString());
    c.toastHistory = r.boolean(QStringLiteral("toasts.keepHistory"), false);
    // "system" leaves the member defaults: Proxy::System and an empty proxyUrl. The words are
    // matched exactly, so "None" is taken as an address and fails for want of a scheme and host.
    const QString proxy = r.text(QStringLiteral("proxy.url"), QStringLiteral("system"));
    if (proxy == QLatin1String("none")) {
        c.proxy = Proxy::None;
    } else if (proxy != QLatin1String("system")) {
        c.proxy = Proxy::Named;
        c.proxyUrl = QUrl(proxy, QUrl::StrictMode);
        const QString scheme = c.proxyUrl.scheme();
        // port() is -1 when the address names none, so the port must be written out even for http.
        // A trailing slash counts as a path and is refused as well.
        if (!c.proxyUrl.isValid() || c.proxyUrl.host().isEmpty() || c.proxyUrl.port() < 1 ||
            (scheme != QLatin1String("http") && scheme != QLatin1String("socks5")) ||
            !c.proxyUrl.path(QUrl::FullyEncoded).isEmpty() || c.proxyUrl.hasQuery())
            Reader::fail(
                QStringLiteral("proxy.url"),
                QStringLiteral("must be \"system\", \"none\" or http://host:port (or socks5://host:port)"));
    }
    return c;
}

#ifndef Q_OS_WIN
namespace {

/// Why another user could change what the file or folder @p path leads to, looking at it alone
/// (lstat: a link is judged as a link); empty when only its owner, this user or root, can.
QString changeableByOthers(const QString &path, bool isFile) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {}; // what is missing is said when it is opened
    // Root is accepted beside the effective user, since files deployed for the whole computer
    // belong to root. The owner is tested before the mode because an owner can change the mode at
    // will.
    if (st.st_uid != ::geteuid() && st.st_uid != 0)
        return S_ISLNK(st.st_mode)
                   ? QStringLiteral("it is reached through a link of another user (%1)").arg(path)
               : isFile ? QStringLiteral("another user owns it")
                        : QStringLiteral("another user owns its folder %1").arg(path);
    if (S_ISLNK(st.st_mode))
        return {}; // a link's own mode means nothing; its target is judged on its own
    // Either write bit is enough: a file with mode 0644 passes and 0664 does not. For folders,
    // 0755 and a sticky 1777 pass, while 0775 is refused.
    const bool othersWrite = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    if (isFile && othersWrite)
        return QStringLiteral("its group or other users may write it");
    // In a sticky folder (/tmp) others may add entries but not replace this user's: each entry
    // below is judged by its own owner.
    if (!isFile && othersWrite && (st.st_mode & S_ISVTX) == 0)
        return QStringLiteral("its group or other users may write into the folder %1").arg(path);
    return {};
}

/// Why other users could change what @p path says (empty: nobody but this user and root can): the
/// file, or a folder or link on the way to it (as named and as it resolves), is another user's, or
/// its group or others may write it.
QString writableByOthers(const QString &path) {
    // Judges each step of the path, because whoever can write a folder can swap what lies in it.
    // For /etc/xdg/a.json these are /etc, /etc/xdg, the file itself and lastly the root folder.
    const QFileInfo info(path);
    QStringList chains{info.absoluteFilePath()};
    // The path as named shows the links themselves, and the resolved one shows the folders their
    // targets lie in, so both are walked. canonicalFilePath() is empty for a file that does not
    // exist, and equal paths need only one walk.
    if (const QString real = info.canonicalFilePath(); !real.isEmpty() && real != chains.constFirst())
        chains << real;
    for (const QString &chain : std::as_const(chains)) {
        const QStringList parts = chain.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        QString at;
        for (qsizetype i = 0; i < parts.size(); ++i) {
            at += QLatin1Char('/') + parts[i];
            // Only the last part is judged as the file; those before it are folders, for which the
            // sticky exception applies.
            if (const QString why = changeableByOthers(at, i == parts.size() - 1); !why.isEmpty())
                return why;
        }
        // Splitting with SkipEmptyParts drops the root folder, so it is judged separately.
        if (const QString why = changeableByOthers(QStringLiteral("/"), false); !why.isEmpty())
            return why;
    }
    return {};
}

} // namespace
#endif

// The permission test comes before anything is read, so a refused file's content has no effect.
AppConfig AppConfig::load(const QString &path) {
#ifndef Q_OS_WIN
    // Whoever can change the file chooses the backend and the update host of every client that
    // reads it.
    if (const QString why = writableByOthers(path); !why.isEmpty())
        throw ConfigError(
            QStringLiteral("The configuration file %1 is refused: %2").arg(path, why).toStdString());
#endif
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ConfigError(QStringLiteral("Cannot read the configuration file %1: %2")
                              .arg(path, file.errorString())
                              .toStdString());
    QJsonParseError error{};
    const auto doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        throw ConfigError(QStringLiteral("The configuration file %1 is not valid JSON: %2 at offset %3")
                              .arg(path, error.errorString())
                              .arg(error.offset)
                              .toStdString());
    // A top-level array is valid JSON too, but has no named settings to read.
    if (!doc.isObject())
        throw ConfigError(
            QStringLiteral("The configuration file %1 must hold a JSON object").arg(path).toStdString());
    AppConfig c = fromJson(doc.object());
    // Must be set before the certificate path is resolved, which uses this file's folder.
    c.sourcePath = QFileInfo(path).absoluteFilePath();
    if (!c.extraCaFile.isEmpty()) {
        // A relative name is taken from the configuration file's folder, not the working
        // directory: "ca.pem" named in /etc/xdg/OVU/ means /etc/xdg/OVU/ca.pem.
        const QString ca = QFileInfo(c.extraCaFile).isAbsolute()
                               ? c.extraCaFile
                               : QFileInfo(c.sourcePath).dir().filePath(c.extraCaFile);
        // It always throws, and the steps below rely on that: after refuse() nothing more of
        // load() runs.
        const auto refuse = [](const QString &why) {
            throw ConfigError(
                QStringLiteral("Configuration setting \"tls.extraCaFile\" %1").arg(why).toStdString());
        };
#ifndef Q_OS_WIN
        // Whoever can change the file chooses whom every connection trusts.
        if (const QString why = writableByOthers(ca); !why.isEmpty())
            refuse(QStringLiteral("names a file that is refused: ") + why);
#endif
        QFile pem(ca);
        if (!pem.open(QIODevice::ReadOnly))
            refuse(QStringLiteral("names a file that cannot be read: ") + pem.errorString());
        // fromData() gives an empty list when it finds no certificate. That is treated as an
        // error, so a wrong file shows up at start-up and not later as failed connections.
        c.extraCaCertificates = QSslCertificate::fromData(pem.readAll(), QSsl::Pem);
        if (c.extraCaCertificates.isEmpty())
            refuse(QStringLiteral("names a file that holds no PEM certificate"));
    }
    return c;
}

namespace {
// Shared by explicitPath() and locate() so both read the command line alike. The first match wins,
// the search skips the program name at index 0, and a "--config" with nothing after it is passed
// over.
std::optional<QString> configArgument(const QStringList &arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--config") && i + 1 < arguments.size())
            return arguments[i + 1];
        // "--config=" is 9 characters long, so mid(9) is what follows it. With nothing after the
        // sign the result is an empty path, not nullopt, and locate() then reports it as a file
        // that does not exist.
        if (arguments[i].startsWith(QLatin1String("--config=")))
            return arguments[i].mid(9);
    }
    return std::nullopt;
}
} // namespace

// Follows the same precedence as locate(), argument before environment, but does not test that the
// file exists. The path is made absolute so that it still holds when a later start runs from
// another folder.
std::optional<QString> AppConfig::explicitPath(const QStringList &arguments) {
    std::optional<QString> path = configArgument(arguments);
    if (!path) {
        if (const QString env = qEnvironmentVariable("OVU_CONFIG"); !env.isEmpty())
            path = env;
    }
    if (!path)
        return std::nullopt;
    return QFileInfo(*path).absoluteFilePath();
}

// A file named explicitly must exist: a mistyped path is an error and does not fall through to the
// usual places. The user's folder depends on the application's names and the last place on its
// executable, so call this once the QCoreApplication exists and its names are set.
QString AppConfig::locate(const QStringList &arguments) {
    if (const std::optional<QString> argument = configArgument(arguments)) {
        const QString &path = *argument;
        if (!QFileInfo::exists(path))
            throw ConfigError(QStringLiteral("The configuration file given with --config does not exist: %1")
                                  .arg(path)
                                  .toStdString());
        return path;
    }
    if (const QString env = qEnvironmentVariable("OVU_CONFIG"); !env.isEmpty()) {
        if (!QFileInfo::exists(env))
            throw ConfigError(QStringLiteral("The configuration file named by OVU_CONFIG does not exist: %1")
                                  .arg(env)
                                  .toStdString());
        return env;
    }
    // The user's own file, then the one IT deploys for every user of the computer, then the one
    // installed beside the program.
    const QString userConfig = QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
                                   .filePath(QLatin1String(kFileName));
    if (QFileInfo::exists(userConfig))
        return userConfig;
    for (const QString &system : systemPaths())
        if (QFileInfo::exists(system))
            return system;
    const QString besideExecutable =
        QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(kFileName));
    if (QFileInfo::exists(besideExecutable))
        return besideExecutable;
    // value(0) gives an empty text when there is no system folder, so building the message cannot
    // fail on an empty list.
    throw ConfigError(
        QStringLiteral("No configuration file: give --config PATH, set OVU_CONFIG, or place %1 at %2, in the "
                       "system configuration (%3) or next to the executable")
            .arg(QLatin1String(kFileName), userConfig, systemPaths().value(0))
            .toStdString());
}

QStringList AppConfig::systemPaths() {
    // The system configuration folders (XDG_CONFIG_DIRS, /etc/xdg by default; ProgramData on
    // Windows): every location but the user's own.
    QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    folders.removeAll(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    QStringList paths;
    // The same name must be used when the file is deployed: a changed organisation name moves the
    // folder searched.
    const QString organization = QCoreApplication::organizationName().isEmpty()
                                     ? QStringLiteral("OVU")
                                     : QCoreApplication::organizationName();
    for (const QString &folder : folders)
        paths << QDir(folder).filePath(organization + QLatin1Char('/') + QLatin1String(kFileName));
    return paths;
}

// Stores a copy, so later changes to the caller's object have no effect. A second call overwrites
// the stored object in place, and references already obtained from it then show the new settings.
void AppConfig::setGlobal(const AppConfig &config) {
    globalConfig() = config;
}

const AppConfig &AppConfig::global() {
    // Before setGlobal() callers get the member defaults, such as port 443 and an empty host,
    // instead of a crash. A reference taken that early stays on this empty object, so publish the
    // settings before anything keeps one.
    static const AppConfig empty;
    return globalConfig() ? *globalConfig() : empty;
}
