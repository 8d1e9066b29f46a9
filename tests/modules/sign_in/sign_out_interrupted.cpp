// Plays a signed-in user's client up to a point of its sign-out, then dies by SIGKILL, as a client
// killed or cut off from power would. The sign-out test starts the real program afterwards.
//   sign_out_interrupted prepare CONFIG   a signed-in user's files: session, alerts, browser data,
//                                         cached and toast pictures
//   sign_out_interrupted stop N           the sign-out's mark and its first N removals, then SIGKILL
//                                         (N = -1: killed before the mark)
#include "core/app_config.h"
#include "core/cipher.h"
#include "core/preferences.h"
#include "core/qml_engine.h"
#include "modules/sign_in/controllers/sign_in_controller.h"
#include "modules/sign_in/controllers/sign_out.h"
#include "services/alert_store/alert_box.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>

namespace {
bool writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("OVU"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("com.ovu"));
    QCoreApplication::setApplicationName(QStringLiteral("ovu_notification_services"));
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3)
        return 2;
    Preferences::setGlobal(std::make_unique<Preferences>(Preferences::defaultFilePath()));
    if (!ensureBoxAlertInitialized(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)))
        return 3;

    if (args[1] == QLatin1String("prepare")) {
        const AppConfig config = AppConfig::load(args[2]);
        SessionCipher::setGlobal(SessionCipher(config.cipherKey, config.cipherIv));
        Preferences &preferences = *Preferences::global();
        const bool stored =
            preferences.setString(QStringLiteral("user"),
                                  encryptMyData(QStringLiteral(R"({"googleUserId":41,"uid":"u-41"})"))) &&
            preferences.setString(QStringLiteral("jwt"), encryptMyData(QStringLiteral("session-token"))) &&
            preferences.setInt(QStringLiteral("userId"), 41);
        AlertBoxHive record;
        record.id = QStringLiteral("41_key_new_feed_5");
        record.alertType = QStringLiteral("NEW_FEED");
        record.userId = 41;
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        const bool ok =
            stored && boxAlerts()->put(record.id, record) &&
            writeFile(SignInController::browserDataFolder() + QStringLiteral("/Cookies"),
                      "session=identity-service") &&
            writeFile(imageCacheDirectory() + QStringLiteral("/data8/f/avatar.d"), "seed=Somchai") &&
            writeFile(data + QStringLiteral("/123.png"), "picture of a notice");
        return ok ? 0 : 4;
    }
    if (args[1] == QLatin1String("stop")) {
        const int upTo = args[2].toInt();
        if (upTo >= 0) {
            if (!signOut::markPending())
                return 5;
            const QList<signOut::Step> steps = signOut::steps(
                [] { return QDir(SignInController::browserDataFolder()).removeRecursively(); });
            for (int i = 0; i < upTo && i < steps.size(); ++i)
                if (!steps[i].run())
                    return 6;
        }
        std::fflush(nullptr);
        std::raise(SIGKILL);
    }
    return 2;
}
