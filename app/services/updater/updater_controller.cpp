/*
 * Looks for a newer release, offers it in a dialog, downloads its installer and starts it only if
 * its SHA-256 matches the manifest's. checkForUpdate() gets the manifest from fetchManifest() and
 * keeps an accepted one in m_offered, from which pressDownload(), showReleaseNotes() and
 * downloadAndUpdate() work. The member coroutines hold a QPointer to the controller and test it
 * after each co_await, since it may be gone by then. Flags set before a wait keep a second check
 * or download from starting, and stateChanged() and progressChanged() announce the new values.
 */
#include "updater_controller.h"

#include "core/app_config.h"
#include "core/logging.h"
#include "core/network_proxy.h"
#include "core/registry.h"
#include "services/desktop/tray_service.h"
#include "services/overlay/overlay_service.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <memory>

namespace {

SnackbarStyle failureStyle() {
    return {QColor(0xF4, 0x43, 0x36), Qt::white, QStringLiteral("material/error")};
}

// Gives "null" when the reply carries no HTTP status, as when no answer came at all.
QString statusText(const QNetworkReply *reply) {
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? QString::number(status.toInt()) : QStringLiteral("null");
}

/// Waits for @p reply to finish (its owner deletes it).
QCoro::Task<> finished(QNetworkReply *reply) {
    // A finished reply does not emit finished() again, so waiting for it would never end.
    if (!reply->isFinished())
        co_await qCoro(reply, &QNetworkReply::finished);
}

/// What a capped fetch got: the body, or why it was stopped.
struct CappedBody {
    // To be used only when problem is empty: it is cleared when the size limit is passed, but may
    // hold part of an answer after the deadline.
    QByteArray body;
    QString problem; // empty: the reply ended by itself
};

/// Reads @p reply as it arrives and stops it when it passes @p maxBytes or takes longer than
/// @p deadlineMs in all: an update host that never ends its answer costs neither memory nor time.
QCoro::Task<CappedBody> readCapped(QNetworkReply *reply, qint64 maxBytes, int deadlineMs) {
    auto out = std::make_shared<CappedBody>();
    const auto take = [reply, out, maxBytes] {
        // Once a problem is noted, nothing more is collected, even if the abort brings another
        // readyRead() or the last call below finds bytes.
        if (!out->problem.isEmpty())
            return;
        out->body += reply->readAll();
        // Tested after appending, so the body may pass the limit by one read before it is dropped.
        // An answer of exactly maxBytes is accepted.
        if (out->body.size() > maxBytes) {
            out->problem = QStringLiteral("ข้อมูลอัปเดตใหญ่เกิน %1 ไบต์").arg(maxBytes);
            out->body.clear();
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, take);
    // Runs from the start of the fetch and is not restarted by arriving bytes, unlike the
    // request's transfer time-out. A host that sends one byte now and then is stopped by this one.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, [reply, out, deadlineMs] {
        // The first problem found is kept. The division is by 1000.0, so 1500 ms reads as 1.5 in
        // the text.
        if (out->problem.isEmpty())
            out->problem = QStringLiteral("เครื่องให้บริการอัปเดตตอบไม่เสร็จภายใน %1 วินาที").arg(deadlineMs / 1000.0);
        reply->abort();
    });
    deadline.start(deadlineMs);
    co_await finished(reply);
    deadline.stop();
    // Collects bytes left in the reply at its end without a readyRead() of their own, and applies
    // the size limit to them too.
    take();
    QObject::disconnect(reply, &QNetworkReply::readyRead, reply, nullptr);
    co_return *out;
}

} // namespace

UpdaterController::UpdaterController(QObject *parent)
    : Controller(parent)
    , m_network(new QNetworkAccessManager(this))
    , m_launcher(&UpdaterController::launchInstaller) {
    useClientProxies(*m_network);
}

UpdaterController::~UpdaterController() = default;

void UpdaterController::startAutoUpdateCheck() {
    // False keeps the start-up check quiet when there is nothing newer; failures are still shown.
    // The returned task is dropped, and the coroutine runs on without it.
    checkForUpdate(false);
}

void UpdaterController::fail(const QString &title, const QString &message) {
    OverlayService::global().snackbar(title, message, failureStyle());
}

// Gives nothing on failure or when the controller is gone. Failures have already been logged and
// shown here, so the caller need not report them again.
QCoro::Task<std::optional<UpdateInfo>> UpdaterController::fetchManifest() {
    QPointer<UpdaterController> self(this);
    const AppConfig &config = AppConfig::global();
    QUrl url = config.updateHost;
    // A trailing slash is dropped before kManifestPath is added, so a host path of "/app/" and one
    // of "/app" give the same address.
    url.setPath(url.path().chopped(url.path().endsWith(QLatin1Char('/')) ? 1 : 0) +
                QLatin1String(kManifestPath));
    QNetworkRequest request(url);
    request.setTransferTimeout(kManifestTimeoutMs);
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(m_network->get(request));
    const CappedBody manifest = co_await readCapped(reply.get(), kMaxManifestBytes, m_manifestDeadlineMs);
    if (!self)
        co_return std::nullopt;
    // Comes before the status tests: a fetch stopped by readCapped() may already have status 200,
    // and its partial body would otherwise go on to the parser.
    if (!manifest.problem.isEmpty()) {
        qCWarning(lcUpdater).noquote() << QStringLiteral("Error checking for updates: ") + manifest.problem;
        fail(QStringLiteral("Error checking for updates"), manifest.problem);
        co_return std::nullopt;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Only errors without an HTTP answer end here. A 404 also sets error(), but it is reported by
    // its status below.
    if (reply->error() != QNetworkReply::NoError && status == 0) {
        qCDebug(lcUpdater).noquote() << QStringLiteral("Error checking for updates: ") + reply->errorString();
        fail(QStringLiteral("Error checking for updates"), reply->errorString());
        co_return std::nullopt;
    }
    if (status != 200) {
        qCDebug(lcUpdater).noquote() << QStringLiteral("Failed to check for updates. Server returned ") +
                                            statusText(reply.get());
        fail(QStringLiteral("Failed to check for updates"),
             QStringLiteral("Server returned ") + statusText(reply.get()));
        co_return std::nullopt;
    }
    const QByteArray body = manifest.body;

    // The signature covers the manifest's raw bytes, so it is checked on the body as received and
    // before any JSON is read.
    if (!config.updatePublicKey.isEmpty()) {
        // The manifest's signature lies beside it: the same address with ".sig", in base64.
        QUrl sigUrl = url;
        sigUrl.setPath(url.path() + QStringLiteral(".sig"));
        QNetworkRequest sigRequest(sigUrl);
        sigRequest.setTransferTimeout(kManifestTimeoutMs);
        std::unique_ptr<QNetworkReply> sigReply(m_network->get(sigRequest));
        const CappedBody signed_ =
            co_await readCapped(sigReply.get(), kMaxSignatureBytes, m_manifestDeadlineMs);
        if (!self)
            co_return std::nullopt;
        const QByteArray signature = QByteArray::fromBase64(signed_.body.trimmed());
        // A signature that cannot be fetched counts as one that does not match: with a key
        // configured, a 404 for the .sig address refuses the manifest.
        if (!signed_.problem.isEmpty() || sigReply->error() != QNetworkReply::NoError ||
            !verifySignature(body, signature, config.updatePublicKey)) {
            qCWarning(lcUpdater) << "Error checking for updates: the manifest's signature does not verify";
            fail(QStringLiteral("Error checking for updates"),
                 QStringLiteral("ข้อมูลอัปเดตไม่ได้ลงนามโดยเครื่องให้บริการอัปเดต"));
            co_return std::nullopt;
        }
    } else {
        // Static, so the note is logged once per process rather than at each check or for each
        // controller.
        static bool told = false;
        if (!told)
            qCInfo(lcUpdater) << "No update.publicKey configured: only the installer's SHA-256 is checked";
        told = true;
    }

    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    // Well-formed JSON can fail here too: an array parses without error but is not an object,
    // hence the second text.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        const QString why = error.error != QJsonParseError::NoError
                                ? error.errorString()
                                : QStringLiteral("the manifest is not a JSON object");
        qCDebug(lcUpdater).noquote() << QStringLiteral("Error checking for updates: ") + why;
        fail(QStringLiteral("Error checking for updates"), why);
        co_return std::nullopt;
    }
    // fromJson() reports bad fields by throwing RecordError. It is caught here, so that callers
    // see the same empty result as for other failures.
    try {
        co_return UpdateInfo::fromJson(doc.object());
    } catch (const RecordError &e) {
        qCDebug(lcUpdater).noquote() << QStringLiteral("Error checking for updates: ") + e.message();
        fail(QStringLiteral("Error checking for updates"), e.message());
        co_return std::nullopt;
    }
}

QCoro::Task<> UpdaterController::checkForUpdate(bool isShowNoUpdate) {
    // Counted before the test below, so calls that are turned away count as well.
    ++m_checksStarted;
    qCDebug(lcUpdater) << "Checking for update...";
    // One check at a time: the start-up checks of two screens never stack two dialogs.
    if (m_isUpdateDialogOpen || m_checking)
        co_return;
    QPointer<UpdaterController> self(this);
    // Set before the first wait, because a second call can come in while this one is suspended.
    m_checking = true;
    const std::optional<UpdateInfo> info = co_await fetchManifest();
    if (!self)
        co_return;
    // Cleared before the result is looked at, so a failed check does not block later ones.
    m_checking = false;
    if (!info)
        co_return;

    // Only a later release is offered: a replayed old manifest never takes the client back.
    if (!info->isNewerThan(m_runningVersion, m_runningBuild)) {
        // An equal tag is the ordinary case of being up to date and is not worth a warning; a
        // different one means that the host offers an older release.
        if (info->tag() != UpdateInfo::tag(m_runningVersion, m_runningBuild))
            qCWarning(lcUpdater).noquote()
                << QStringLiteral(
                       "The update host offers %1, not later than the running %2: nothing is offered")
                       .arg(info->tag(), UpdateInfo::tag(m_runningVersion, m_runningBuild));
        qCDebug(lcUpdater) << "You're already using the latest version.";
        if (isShowNoUpdate)
            OverlayService::global().snackbar(
                QStringLiteral("Check version"), QStringLiteral("You're already using the latest version."),
                {QColor(0x23, 0xB6, 0x3F), Qt::white, QStringLiteral("material/update")});
        co_return;
    }
    qCDebug(lcUpdater).noquote() << QStringLiteral("New update available: ") + info->tag();
    // Stored before the dialog opens, as its buttons act on it. It is kept after the dialog
    // closes, until a later check replaces it.
    m_offered = info;
    m_isUpdateDialogOpen = true;
    Q_EMIT stateChanged();
    bringWindowToFront(Registry::global().frameWindow());
    // Fields missing from the manifest become empty strings, so the dialog receives both keys in
    // each case.
    QVariantMap properties{
        {QStringLiteral("version"), info->version.value_or(QString())},
        {QStringLiteral("buildNumber"), info->buildNumber ? QString::number(*info->buildNumber) : QString()},
    };
    OverlayService &overlays = OverlayService::global();
    // The dialog's id is learned from opened(), because the co_await below resumes only when the
    // dialog is over. The watch is set up before the dialog is asked for, or the signal could be
    // missed. downloadAndUpdate() uses the id to close it.
    const QMetaObject::Connection watch = connect(&overlays, &OverlayService::opened, this,
                                                  [this](int id, const QString &, const QString &name) {
                                                      if (name == QLatin1String("ConfirmUpdateWidget"))
                                                          m_dialogId = id;
                                                  });
    co_await overlays.dialog(QStringLiteral("ConfirmUpdateWidget"), properties);
    // Works on the connection handle alone and not on the controller, so it can stand before the
    // test of self.
    disconnect(watch);
    if (!self)
        co_return;
    // Zero means that no dialog is open; downloadAndUpdate() then has nothing to close.
    m_dialogId = 0;
    m_isUpdateDialogOpen = false;
    Q_EMIT stateChanged();
}

void UpdaterController::setDownloading(bool downloading) {
    if (m_isDownloading == downloading)
        return;
    m_isDownloading = downloading;
    Q_EMIT stateChanged();
}

// Sizes are kept in units of 1024 * 1024 bytes: 5,242,880 of 20,971,520 bytes gives 5 of 20 and 25
// percent. The clamp holds the share at 100 if more arrives than was announced.
void UpdaterController::setProgress(qint64 received, qint64 total) {
    m_totalMb = double(total) / 1024.0 / 1024.0;
    m_receiveMb = double(received) / 1024.0 / 1024.0;
    // Without a length the share is unknown: it stays at 0 until the end.
    m_percent = total > 0 ? std::clamp(double(received) / double(total) * 100.0, 0.0, 100.0) : 0.0;
    Q_EMIT progressChanged();
}

QString UpdaterController::downloadFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
        .filePath(QStringLiteral("updates"));
}

// The name does not depend on the manifest or the download address, so neither can choose where
// the file goes. A new download replaces the last one.
QString UpdaterController::installerPath() {
#ifdef Q_OS_WIN
    return QDir(downloadFolder()).filePath(QStringLiteral("OVU Notification Services Setup.exe"));
#else
    return QDir(downloadFolder()).filePath(QStringLiteral("ovu-notification-services-update.deb"));
#endif
}

// Decides on the first address and, with that one as first, on each redirect target. Any https
// address with a host passes.
bool UpdaterController::isAllowedDownload(const QUrl &url, const QUrl &first) {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    // Plain http is left for the case below only, and a redirect may not reach it from https. With
    // first empty there is no earlier scheme to compare.
    if (url.scheme() != QLatin1String("http") || (!first.isEmpty() && first.scheme() != url.scheme()))
        return false;
    const QUrl &host = AppConfig::global().updateHost;
    // Allows http only to a loopback address that is also the configured http update host, port
    // included: with that host on port 8000, port 9000 is refused. The host must be written as a
    // number, since a name such as localhost does not parse as an address.
    return QHostAddress(url.host()).isLoopback() && host.scheme() == QLatin1String("http") &&
           host.host() == url.host() && host.port(80) == url.port(80);
}

// True means that the installer, or the desktop's opener for it, could be started; it says nothing
// about how the installation ends.
bool UpdaterController::launchInstaller(const QString &installerPath) {
#ifdef Q_OS_WIN
    // Started directly: no command interpreter reads the path again.
    return QProcess::startDetached(installerPath, {});
#else
    // The desktop's installer for the package (its default opener).
    return QDesktopServices::openUrl(QUrl::fromLocalFile(installerPath));
#endif
}

void UpdaterController::pressDownload() {
    // A press is ignored while a download runs, after one has completed, and when no offer with an
    // address is there. The task is not awaited, as downloadAndUpdate() shows its own failures.
    if (m_isDownloading || m_isDownloadCompleted || !m_offered || !m_offered->downloadUrl)
        return;
    downloadAndUpdate(*m_offered->downloadUrl);
}

void UpdaterController::showReleaseNotes() {
    if (!m_offered)
        return;
    // Built from the stored offer without another fetch; missing types and messages become empty
    // strings.
    QVariantList changes;
    for (const Change &c : m_offered->changes)
        changes << QVariantMap{{QStringLiteral("type"), c.type.value_or(QString())},
                               {QStringLiteral("message"), c.message.value_or(QString())}};
    OverlayService::global().dialog(
        QStringLiteral("ReleaseNoteWidget"),
        {{QStringLiteral("version"), m_offered->version.value_or(QString())},
         {QStringLiteral("buildNumber"),
          m_offered->buildNumber ? QString::number(*m_offered->buildNumber) : QString()},
         {QStringLiteral("date"),
          m_offered->date ? m_offered->date->toString(QStringLiteral("yyyy-MM-dd")) : QString()},
         {QStringLiteral("changes"), changes}});
}

// True only when the installer was started. Address and expected hash are checked before the
// network is used; status, length and hash are checked before the launch. The address is taken by
// value, as a coroutine may outlive its caller's argument.
QCoro::Task<bool> UpdaterController::downloadAndUpdate(QString url) {
    if (m_isDownloading || m_isDownloadCompleted)
        co_return false; // one download at a time
#ifdef Q_OS_WIN
    qCDebug(lcUpdater) << "Downloading and updating Windows app...";
#else
    qCDebug(lcUpdater) << "Downloading and updating the Linux package...";
#endif
    const QUrl source(url);
    if (!isAllowedDownload(source)) {
        qCWarning(lcUpdater).noquote()
            << "Error downloading update: not an https address:" << source.toDisplayString();
        fail(QStringLiteral("Error downloading update"), QStringLiteral("ไม่อนุญาตให้ดาวน์โหลดจากที่อยู่นี้"));
        co_return false;
    }
    // Copied before the wait: a later check may replace m_offered, but this download is still
    // measured against the hash it began with.
    const std::optional<QString> expected = m_offered ? m_offered->sha256 : std::nullopt;
    if (!expected || expected->isEmpty()) {
        // Nothing could tell a good installer from a bad one: nothing is fetched.
        const QString why = QStringLiteral("ข้อมูลอัปเดตไม่มีค่า SHA-256 ของตัวติดตั้ง");
        qCWarning(lcUpdater).noquote() << "Download failed:" << why;
        fail(QStringLiteral("Download failed"), why);
        co_return false;
    }
    QPointer<UpdaterController> self(this);
    // Set before the wait below, so that a second press is turned away while this download is
    // suspended.
    setDownloading(true);

    // A private folder of the user's own; a fixed name in it.
    QDir().mkpath(downloadFolder());
    // Applied on each download, so a folder that already existed is narrowed to its owner as well.
    QFile::setPermissions(downloadFolder(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString path = installerPath();
    auto file = std::make_shared<QFile>(path);
    // Truncate empties what an earlier download left, so old bytes cannot trail behind a shorter
    // installer.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qCDebug(lcUpdater).noquote() << QStringLiteral("Error downloading update: ") + file->errorString();
        setDownloading(false);
        fail(QStringLiteral("Error downloading update"), file->errorString());
        co_return false;
    }
    qCDebug(lcUpdater).noquote() << QStringLiteral("Exe path: ") + path;

    QNetworkRequest request(source);
    // Counts only time in which no bytes move, so a slow download that keeps moving is not cut
    // off. There is no limit on the whole time here.
    request.setTransferTimeout(m_stallTimeoutMs);
    // Each redirect is held to the rules of the first address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    std::unique_ptr<QNetworkReply> reply(m_network->get(request));
    // Fed chunk by chunk as the file is written, so the installer need not be read again or held
    // in memory.
    auto hash = std::make_shared<QCryptographicHash>(QCryptographicHash::Sha256);
    auto received = std::make_shared<qint64>(0);
    auto writeFailed = std::make_shared<bool>(false);
    auto refused = std::make_shared<QString>(); // why the download was stopped here
    setProgress(0, 0);
    // The slots use this plain pointer; the unique_ptr in the coroutine keeps ownership.
    QNetworkReply *r = reply.get();
    auto redirects = std::make_shared<int>(0);
    // Under the chosen policy the reply waits at each redirect until redirectAllowed() is emitted.
    // Targets are compared with the first address, not with the previous hop, so https cannot be
    // lost on the way.
    connect(r, &QNetworkReply::redirected, this, [r, refused, redirects, source](const QUrl &target) {
        // A loop ends here, said as one (the toolkit would report the last hop's status).
        if (++*redirects > kMaxRedirects) {
            qCWarning(lcUpdater) << "Error downloading update: the installer's address redirects without end";
            *refused = QStringLiteral("ที่อยู่ดาวน์โหลดส่งต่อวนไม่รู้จบ");
            r->abort();
            return;
        }
        if (isAllowedDownload(target, source)) {
            Q_EMIT r->redirectAllowed();
            return;
        }
        qCWarning(lcUpdater).noquote() << "The installer's download was redirected to an address not allowed:"
                                       << target.scheme() + QStringLiteral("://") + target.host();
        *refused = QStringLiteral("ไม่อนุญาตให้ดาวน์โหลดจากที่อยู่นี้");
        r->abort();
    });
    const qint64 maxBytes = m_maxInstallerBytes;
    // True only when this call stops the download; a size equal to the limit passes. The reason is
    // stored before abort(), whose signals may run other slots at once.
    const auto tooLarge = [r, refused, maxBytes](qint64 bytes) {
        if (bytes <= maxBytes || !refused->isEmpty())
            return false;
        *refused = QStringLiteral("ตัวติดตั้งใหญ่เกิน %1 MB").arg(maxBytes / 1024 / 1024);
        r->abort();
        return true;
    };
    // An announced length over the limit stops the download before its body arrives. A missing
    // length reads as 0 and passes, so the readyRead slot also counts what really comes.
    connect(r, &QNetworkReply::metaDataChanged, this,
            [r, tooLarge] { tooLarge(r->header(QNetworkRequest::ContentLengthHeader).toLongLong()); });
    connect(r, &QNetworkReply::readyRead, this,
            [this, r, file, hash, received, writeFailed, refused, tooLarge] {
                if (!refused->isEmpty())
                    return;
                if (r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
                    return; // an error page is not the installer
                const QByteArray chunk = r->readAll();
                if (tooLarge(*received + chunk.size()))
                    return;
                // A short write, as on a full disk, ends the download. The flag is set before the
                // abort, so the end is put down to the file and not to the network.
                if (file->write(chunk) != chunk.size()) {
                    *writeFailed = true;
                    r->abort();
                    return;
                }
                // Hash and count advance only after the write succeeded, so they describe the
                // bytes passed to the file.
                hash->addData(chunk);
                *received += chunk.size();
                setProgress(*received, r->header(QNetworkRequest::ContentLengthHeader).toLongLong());
            });
    co_await finished(r);
    disconnect(r, nullptr, this, nullptr);
    if (!self)
        co_return false;
    const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const qint64 total = r->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    // Closed before the file is removed or started, as Windows may refuse either while it is open
    // for writing.
    file->close();
    // The shared way out once the file exists: it removes the partial installer and clears the
    // downloading state before the message, so that the user can try again.
    const auto abandon = [&](const QString &title, const QString &message) {
        QFile::remove(path);
        setDownloading(false);
        fail(title, message);
    };
    // Tested first because our own abort() also leaves a cancelled reply, which would be told
    // below as a host that stopped sending.
    if (!refused->isEmpty()) {
        qCWarning(lcUpdater).noquote() << QStringLiteral("Error downloading update: ") + *refused;
        abandon(QStringLiteral("Error downloading update"), *refused);
        co_return false;
    }
    // A loop of redirects may also end with no error and the status of no real answer (the toolkit
    // gives up on it quietly): said as the loop it is.
    if (*redirects > 0 && (r->error() == QNetworkReply::TooManyRedirectsError || status < 200 ||
                           (status >= 300 && status < 400))) {
        qCWarning(lcUpdater) << "Error downloading update: the installer's address redirects without end";
        abandon(QStringLiteral("Error downloading update"), QStringLiteral("ที่อยู่ดาวน์โหลดส่งต่อวนไม่รู้จบ"));
        co_return false;
    }
    // Status 0 means that no HTTP answer came; it goes on to the error test, which has a better
    // text for it.
    if (status != 0 && status != 200) {
        qCDebug(lcUpdater).noquote() << QStringLiteral("Download failed with status %1").arg(status);
        abandon(QStringLiteral("Download failed"),
                QStringLiteral("Download failed with status %1").arg(status));
        co_return false;
    }
    if (*writeFailed || r->error() != QNetworkReply::NoError) {
        // Only the transfer time-out cancels a reply here: the host stopped sending.
        const QString why =
            *writeFailed ? file->errorString()
            : r->error() == QNetworkReply::OperationCanceledError
                ? QStringLiteral("เครื่องให้บริการอัปเดตไม่ส่งข้อมูลมา %1 วินาที").arg(m_stallTimeoutMs / 1000.0)
                : r->errorString();
        // Only the wording depends on this: whether the failure came after installer bytes had
        // arrived or before.
        const bool streaming = *received > 0;
        qCDebug(lcUpdater).noquote() << (streaming ? QStringLiteral("Error while downloading: ")
                                                   : QStringLiteral("Error downloading update: ")) +
                                            why;
        abandon(streaming ? QStringLiteral("Error while downloading")
                          : QStringLiteral("Error downloading update"),
                why);
        co_return false;
    }
    // Catches a transfer that ended early without an error, such as 3 of 10 bytes. With no
    // announced length, total is 0 and the hash alone decides.
    if (total > 0 && *received != total) {
        const QString why = QStringLiteral("การดาวน์โหลดหยุดหลังได้รับ %1 จาก %2 ไบต์").arg(*received).arg(total);
        qCDebug(lcUpdater).noquote() << QStringLiteral("Error while downloading: ") + why;
        abandon(QStringLiteral("Error while downloading"), why);
        co_return false;
    }
    const QString actual = QString::fromLatin1(hash->result().toHex());
    // toHex() writes small letters while the manifest may use capitals, so case is ignored.
    if (expected->compare(actual, Qt::CaseInsensitive) != 0) {
        const QString why = QStringLiteral("ค่า SHA-256 ของตัวติดตั้งไม่ตรงกับข้อมูลอัปเดต");
        qCWarning(lcUpdater).noquote() << "Download failed:" << why << "(it is deleted; nothing is started)";
        abandon(QStringLiteral("Download failed"), why);
        co_return false;
    }
    // Without an announced length, the received size stands in for the total, so both figures end
    // equal.
    setProgress(*received, total > 0 ? total : *received);
    m_percent = 100.0;
    Q_EMIT progressChanged();
    // Both flags change under one signal. Going through setDownloading() would announce a moment
    // in which the download is neither running nor complete.
    m_isDownloading = false;
    m_isDownloadCompleted = true;
    Q_EMIT stateChanged();
    qCDebug(lcUpdater) << "Download complete. Running installer...";
    // The one place where the file is started, reached only after the hash matched.
    if (!m_launcher(path)) {
        qCWarning(lcUpdater) << "The installer could not be started";
        // Cleared so that the user can press download again. The checked file stays on disk until
        // the next download overwrites it.
        m_isDownloadCompleted = false;
        Q_EMIT stateChanged();
        fail(QStringLiteral("Error downloading update"), QStringLiteral("เปิดตัวติดตั้งไม่ได้"));
        co_return false;
    }
#ifdef Q_OS_WIN
    // The installer replaces the running client: end once it has started.
    QTimer::singleShot(2000, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
#else
    // The package installer runs beside the client, which keeps running; the dialog closes.
    if (m_dialogId)
        OverlayService::global().close(m_dialogId, true);
    // The client lives on here, so the flag is cleared; left set, it would block the download of a
    // later update.
    m_isDownloadCompleted = false;
    Q_EMIT stateChanged();
#endif
    co_return true;
}
