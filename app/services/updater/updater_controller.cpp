#include "updater_controller.h"

#include "core/app_config.h"
#include "core/logging.h"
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

QString statusText(const QNetworkReply *reply) {
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? QString::number(status.toInt()) : QStringLiteral("null");
}

/// Waits for @p reply to finish (its owner deletes it).
QCoro::Task<> finished(QNetworkReply *reply) {
    if (!reply->isFinished())
        co_await qCoro(reply, &QNetworkReply::finished);
}

} // namespace

UpdaterController::UpdaterController(QObject *parent)
    : Controller(parent)
    , m_network(new QNetworkAccessManager(this))
    , m_launcher(&UpdaterController::launchInstaller) {}

UpdaterController::~UpdaterController() = default;

void UpdaterController::startAutoUpdateCheck() {
    checkForUpdate(false);
}

void UpdaterController::fail(const QString &title, const QString &message) {
    OverlayService::global().snackbar(title, message, failureStyle());
}

QCoro::Task<std::optional<UpdateInfo>> UpdaterController::fetchManifest() {
    QPointer<UpdaterController> self(this);
    const AppConfig &config = AppConfig::global();
    QUrl url = config.updateHost;
    url.setPath(url.path().chopped(url.path().endsWith(QLatin1Char('/')) ? 1 : 0) +
                QLatin1String(kManifestPath));
    QNetworkRequest request(url);
    request.setTransferTimeout(kManifestTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(m_network->get(request));
    co_await finished(reply.get());
    if (!self)
        co_return std::nullopt;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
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
    const QByteArray body = reply->readAll();

    if (!config.updatePublicKey.isEmpty()) {
        // The manifest's signature lies beside it: the same address with ".sig", in base64.
        QUrl sigUrl = url;
        sigUrl.setPath(url.path() + QStringLiteral(".sig"));
        QNetworkRequest sigRequest(sigUrl);
        sigRequest.setTransferTimeout(kManifestTimeoutMs);
        std::unique_ptr<QNetworkReply> sigReply(m_network->get(sigRequest));
        co_await finished(sigReply.get());
        if (!self)
            co_return std::nullopt;
        const QByteArray signature = QByteArray::fromBase64(sigReply->readAll().trimmed());
        if (sigReply->error() != QNetworkReply::NoError ||
            !verifySignature(body, signature, config.updatePublicKey)) {
            qCWarning(lcUpdater) << "Error checking for updates: the manifest's signature does not verify";
            fail(QStringLiteral("Error checking for updates"),
                 QStringLiteral("The update information is not signed by the update host"));
            co_return std::nullopt;
        }
    } else {
        static bool told = false;
        if (!told)
            qCInfo(lcUpdater) << "No update.publicKey configured: only the installer's SHA-256 is checked";
        told = true;
    }

    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        const QString why = error.error != QJsonParseError::NoError
                                ? error.errorString()
                                : QStringLiteral("the manifest is not a JSON object");
        qCDebug(lcUpdater).noquote() << QStringLiteral("Error checking for updates: ") + why;
        fail(QStringLiteral("Error checking for updates"), why);
        co_return std::nullopt;
    }
    try {
        co_return UpdateInfo::fromJson(doc.object());
    } catch (const RecordError &e) {
        qCDebug(lcUpdater).noquote() << QStringLiteral("Error checking for updates: ") + e.message();
        fail(QStringLiteral("Error checking for updates"), e.message());
        co_return std::nullopt;
    }
}

QCoro::Task<> UpdaterController::checkForUpdate(bool isShowNoUpdate) {
    ++m_checksStarted;
    qCDebug(lcUpdater) << "Checking for update...";
    // One check at a time: the start-up checks of two screens never stack two dialogs.
    if (m_isUpdateDialogOpen || m_checking)
        co_return;
    QPointer<UpdaterController> self(this);
    m_checking = true;
    const std::optional<UpdateInfo> info = co_await fetchManifest();
    if (!self)
        co_return;
    m_checking = false;
    if (!info)
        co_return;

    if (info->tag() == UpdateInfo::tag(m_runningVersion, m_runningBuild)) {
        qCDebug(lcUpdater) << "You're already using the latest version.";
        if (isShowNoUpdate)
            OverlayService::global().snackbar(
                QStringLiteral("Check version"), QStringLiteral("You're already using the latest version."),
                {QColor(0x23, 0xB6, 0x3F), Qt::white, QStringLiteral("material/update")});
        co_return;
    }
    qCDebug(lcUpdater).noquote() << QStringLiteral("New update available: ") + info->tag();
    m_offered = info;
    m_isUpdateDialogOpen = true;
    Q_EMIT stateChanged();
    bringWindowToFront(Registry::global().frameWindow());
    QVariantMap properties{
        {QStringLiteral("version"), info->version.value_or(QString())},
        {QStringLiteral("buildNumber"), info->buildNumber ? QString::number(*info->buildNumber) : QString()},
    };
    OverlayService &overlays = OverlayService::global();
    const QMetaObject::Connection watch = connect(&overlays, &OverlayService::opened, this,
                                                  [this](int id, const QString &, const QString &name) {
                                                      if (name == QLatin1String("ConfirmUpdateWidget"))
                                                          m_dialogId = id;
                                                  });
    co_await overlays.dialog(QStringLiteral("ConfirmUpdateWidget"), properties);
    disconnect(watch);
    if (!self)
        co_return;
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

QString UpdaterController::installerPath() {
#ifdef Q_OS_WIN
    return QDir(downloadFolder()).filePath(QStringLiteral("OVU Notification Services Setup.exe"));
#else
    return QDir(downloadFolder()).filePath(QStringLiteral("ovu-notification-services-update.deb"));
#endif
}

bool UpdaterController::isAllowedDownload(const QUrl &url) {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return url.scheme() == QLatin1String("http") && QHostAddress(url.host()).isLoopback();
}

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
    if (m_isDownloading || m_isDownloadCompleted || !m_offered || !m_offered->downloadUrl)
        return;
    downloadAndUpdate(*m_offered->downloadUrl);
}

void UpdaterController::showReleaseNotes() {
    if (!m_offered)
        return;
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

QCoro::Task<bool> UpdaterController::downloadAndUpdate(QString url) {
    if (m_isDownloading || m_isDownloadCompleted)
        co_return false; // one download at a time
    qCDebug(lcUpdater) << "Downloading and updating Windows app...";
    const QUrl source(url);
    if (!isAllowedDownload(source)) {
        qCWarning(lcUpdater).noquote()
            << "Error downloading update: not an https address:" << source.toDisplayString();
        fail(QStringLiteral("Error downloading update"),
             QStringLiteral("The download address is not allowed"));
        co_return false;
    }
    const std::optional<QString> expected = m_offered ? m_offered->sha256 : std::nullopt;
    QPointer<UpdaterController> self(this);
    setDownloading(true);

    // A private folder of the user's own; a fixed name in it.
    QDir().mkpath(downloadFolder());
    QFile::setPermissions(downloadFolder(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString path = installerPath();
    auto file = std::make_shared<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qCDebug(lcUpdater).noquote() << QStringLiteral("Error downloading update: ") + file->errorString();
        setDownloading(false);
        fail(QStringLiteral("Error downloading update"), file->errorString());
        co_return false;
    }
    qCDebug(lcUpdater).noquote() << QStringLiteral("Exe path: ") + path;

    QNetworkRequest request(source);
    request.setTransferTimeout(m_stallTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(m_network->get(request));
    auto hash = std::make_shared<QCryptographicHash>(QCryptographicHash::Sha256);
    auto received = std::make_shared<qint64>(0);
    auto writeFailed = std::make_shared<bool>(false);
    setProgress(0, 0);
    QNetworkReply *r = reply.get();
    connect(r, &QNetworkReply::readyRead, this, [this, r, file, hash, received, writeFailed] {
        if (r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
            return; // an error page is not the installer
        const QByteArray chunk = r->readAll();
        if (file->write(chunk) != chunk.size()) {
            *writeFailed = true;
            r->abort();
            return;
        }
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
    file->close();
    const auto abandon = [&](const QString &title, const QString &message) {
        QFile::remove(path);
        setDownloading(false);
        fail(title, message);
    };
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
                ? QStringLiteral("The update host sent nothing for %1 s").arg(m_stallTimeoutMs / 1000.0)
                : r->errorString();
        const bool streaming = *received > 0;
        qCDebug(lcUpdater).noquote() << (streaming ? QStringLiteral("Error while downloading: ")
                                                   : QStringLiteral("Error downloading update: ")) +
                                            why;
        abandon(streaming ? QStringLiteral("Error while downloading")
                          : QStringLiteral("Error downloading update"),
                why);
        co_return false;
    }
    if (total > 0 && *received != total) {
        const QString why =
            QStringLiteral("The transfer ended after %1 of %2 bytes").arg(*received).arg(total);
        qCDebug(lcUpdater).noquote() << QStringLiteral("Error while downloading: ") + why;
        abandon(QStringLiteral("Error while downloading"), why);
        co_return false;
    }
    const QString actual = QString::fromLatin1(hash->result().toHex());
    if (!expected || expected->compare(actual, Qt::CaseInsensitive) != 0) {
        const QString why =
            expected ? QStringLiteral("The installer's SHA-256 does not match the update information")
                     : QStringLiteral("The update information gives no SHA-256 for the installer");
        qCWarning(lcUpdater).noquote() << "Download failed:" << why << "(it is deleted; nothing is started)";
        abandon(QStringLiteral("Download failed"), why);
        co_return false;
    }
    setProgress(*received, total > 0 ? total : *received);
    m_percent = 100.0;
    Q_EMIT progressChanged();
    m_isDownloading = false;
    m_isDownloadCompleted = true;
    Q_EMIT stateChanged();
    qCDebug(lcUpdater) << "Download complete. Running installer...";
    if (!m_launcher(path)) {
        qCWarning(lcUpdater) << "The installer could not be started";
        m_isDownloadCompleted = false;
        Q_EMIT stateChanged();
        fail(QStringLiteral("Error downloading update"),
             QStringLiteral("The installer could not be started"));
        co_return false;
    }
#ifdef Q_OS_WIN
    // The installer replaces the running client: end once it has started.
    QTimer::singleShot(2000, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
#else
    // The package installer runs beside the client, which keeps running; the dialog closes.
    if (m_dialogId)
        OverlayService::global().close(m_dialogId, true);
    m_isDownloadCompleted = false;
    Q_EMIT stateChanged();
#endif
    co_return true;
}
