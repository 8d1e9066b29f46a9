#pragma once

#include "core/controller.h"
#include "data/update_info_model.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcoroqmltask.h>
#include <qcoro/qcorotask.h>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

/// @brief Keeps the client current from the update host's version manifest: one check at a time,
/// the update dialog on a raised window, and a download that streams to a private folder, is
/// checked against the manifest's SHA-256 and only then handed to the installer.
///
/// The manifest's own signature (Ed25519) is checked when the configuration names the update host's
/// public key. Nothing downloaded runs unchecked: without a matching hash the file is deleted and
/// nothing is launched.
class APP_EXPORT UpdaterController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the service registry")
    Q_PROPERTY(double totalMb READ totalMb NOTIFY progressChanged)
    Q_PROPERTY(double receiveMb READ receiveMb NOTIFY progressChanged)
    Q_PROPERTY(double percentDownload READ percentDownload NOTIFY progressChanged)
    Q_PROPERTY(bool isDownloading READ isDownloading NOTIFY stateChanged)
    Q_PROPERTY(bool isDownloadCompleted READ isDownloadCompleted NOTIFY stateChanged)
    Q_PROPERTY(bool isUpdateDialogOpen READ isUpdateDialogOpen NOTIFY stateChanged)
public:
    /// Starts the verified installer at the path; answers whether it started.
    using Launcher = std::function<bool(const QString &installerPath)>;

    explicit UpdaterController(QObject *parent = nullptr);
    ~UpdaterController() override;

    /// The manifest's path on the update host.
    static constexpr auto kManifestPath = "/notify/ovu-notification-services-version.json";
    /// A manifest that does not answer within this time counts as failed; later checks run again.
    static constexpr int kManifestTimeoutMs = 15000;
    /// The longest the manifest (or its signature) may take in all, however slowly it trickles.
    static constexpr int kManifestDeadlineMs = 30000;
    /// The largest manifest read; a larger one is refused.
    static constexpr qint64 kMaxManifestBytes = 1024 * 1024;
    static constexpr qint64 kMaxSignatureBytes = 4096;
    /// The largest installer downloaded; a larger one is refused or stopped when it passes this.
    static constexpr qint64 kMaxInstallerBytes = qint64(1024) * 1024 * 1024;
    /// A download that receives nothing for this long counts as failed.
    static constexpr int kStallTimeoutMs = 30000;
    /// Redirects the installer's download follows at most (each held to the first address's rules).
    static constexpr int kMaxRedirects = 10;

    /// Starts one update check in the background (not waited for).
    void startAutoUpdateCheck();
    /// One update check; with @p isShowNoUpdate the user is told also when the client is current.
    /// Resolves when the check, and the update dialog if one showed, are finished.
    QCoro::Task<> checkForUpdate(bool isShowNoUpdate = false);
    /// Downloads the installer at @p url, checks it and starts it; answers whether it started.
    QCoro::Task<bool> downloadAndUpdate(QString url);
    /// The update dialog's download button (does nothing while a download runs or has finished).
    Q_INVOKABLE void pressDownload();
    /// The update dialog's icon: the release notes on top.
    Q_INVOKABLE void showReleaseNotes();

    /// How many checks were started in this run.
    [[nodiscard]] int checksStarted() const { return m_checksStarted; }
    [[nodiscard]] const std::optional<UpdateInfo> &offered() const { return m_offered; }
    [[nodiscard]] double totalMb() const { return m_totalMb; }
    [[nodiscard]] double receiveMb() const { return m_receiveMb; }
    [[nodiscard]] double percentDownload() const { return m_percent; }
    [[nodiscard]] bool isDownloading() const { return m_isDownloading; }
    [[nodiscard]] bool isDownloadCompleted() const { return m_isDownloadCompleted; }
    [[nodiscard]] bool isUpdateDialogOpen() const { return m_isUpdateDialogOpen; }

    /// The folder the installer is written into: the user's own, readable by the user only.
    [[nodiscard]] static QString downloadFolder();
    /// The installer's file: a fixed name in the download folder, never one from the URL.
    [[nodiscard]] static QString installerPath();
    /// Whether @p url may be downloaded from: https, or plain http from the configured update host
    /// itself when that is this machine (development). A redirect hop is held to the rules of the
    /// first address @p first: after an https address, only https.
    [[nodiscard]] static bool isAllowedDownload(const QUrl &url, const QUrl &first = {});
    /// Whether @p signature (Ed25519) of @p manifest verifies with @p publicKey (32 raw bytes).
    [[nodiscard]] static bool verifySignature(const QByteArray &manifest, const QByteArray &signature,
                                              const QByteArray &publicKey);

    /// The running version and build the manifest is compared with (the build's own until set).
    void setRunningVersion(const QString &version, const QString &buildNumber) {
        m_runningVersion = version;
        m_runningBuild = buildNumber;
    }

    /// How long a download may receive nothing before it fails (tests shorten it).
    void setStallTimeoutMs(int ms) { m_stallTimeoutMs = ms; }
    /// How long the manifest may take in all (tests shorten it).
    void setManifestDeadlineMs(int ms) { m_manifestDeadlineMs = ms; }
    /// The largest installer downloaded (tests lower it).
    void setMaxInstallerBytes(qint64 bytes) { m_maxInstallerBytes = bytes; }

    /// Replaces the platform's installer launch (tests).
    void setLauncher(Launcher launcher) { m_launcher = std::move(launcher); }
    /// The platform's launch: on Windows the installer itself, started directly; on Linux the
    /// desktop's default opener of the package.
    static bool launchInstaller(const QString &installerPath);

Q_SIGNALS:
    void progressChanged();
    void stateChanged();

private:
    void setDownloading(bool downloading);
    void setProgress(qint64 received, qint64 total);
    void fail(const QString &title, const QString &message);
    QCoro::Task<std::optional<UpdateInfo>> fetchManifest();

    QString m_runningVersion = QStringLiteral(OVU_VERSION);
    QString m_runningBuild = QStringLiteral(OVU_BUILD_NUMBER);
    int m_stallTimeoutMs = kStallTimeoutMs;
    int m_manifestDeadlineMs = kManifestDeadlineMs;
    qint64 m_maxInstallerBytes = kMaxInstallerBytes;
    int m_checksStarted = 0;
    bool m_checking = false;
    std::optional<UpdateInfo> m_offered;
    double m_totalMb = 0;
    double m_receiveMb = 0;
    double m_percent = 0;
    bool m_isDownloading = false;
    bool m_isDownloadCompleted = false;
    bool m_isUpdateDialogOpen = false;
    int m_dialogId = 0;
    QNetworkAccessManager *m_network;
    Launcher m_launcher;
};
