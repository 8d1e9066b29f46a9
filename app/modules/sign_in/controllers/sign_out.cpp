/*
 * Removes a signed-out user's data through a list of named steps, with a small mark file that
 * outlives the process. finish() makes sure the mark exists, gets the list from steps() and hands
 * it to run(), which deletes the mark only when no step failed. An interrupted or failed sign-out
 * therefore keeps its mark, and finishPending() runs the whole list again, so a step has to
 * succeed when its data is already gone.
 */
#include "sign_out.h"

#include "core/logging.h"
#include "core/preferences.h"
#include "core/qml_engine.h"
#include "modules/sign_in/controllers/sign_in_browser.h"
#include "modules/sign_in/controllers/sign_in_controller.h"
#include "services/alert_store/alert_box.h"
#include "services/notifications/show_notification.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

QString signOut::pendingMarkPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("sign_out_pending"));
}

bool signOut::isPending() {
    return QFile::exists(pendingMarkPath());
}

bool signOut::markPending() {
    // QSaveFile does not create missing folders, and the data folder may not exist yet.
    QDir().mkpath(QFileInfo(pendingMarkPath()).path());
    // QSaveFile flushes to disk before it renames: the mark is there before anything goes.
    QSaveFile mark(pendingMarkPath());
    if (!mark.open(QIODevice::WriteOnly) || mark.write("sign-out\n") < 0 || !mark.commit()) {
        qCCritical(lcSignIn).noquote() << "The sign-out mark could not be written:" << mark.errorString();
        return false;
    }
    return true;
}

QList<signOut::Step> signOut::steps(std::function<bool()> browserData) {
    return {
        {QStringLiteral("browser data"), std::move(browserData)},
        {QStringLiteral("alert store"),
         [] {
             AlertBox *box = boxAlerts();
             return !box || box->wipe();
         }},
        {QStringLiteral("toast pictures"), [] { return removeDownloadedToastPictures(); }},
        {QStringLiteral("picture cache"),
         [] {
             QDir cache(imageCacheDirectory());
             return !cache.exists() || cache.removeRecursively();
         }},
        // Last: while the stored session is there, a start that finds the mark still knows that a
        // sign-out was under way.
        {QStringLiteral("preferences"),
         [] {
             Preferences *preferences = Preferences::global();
             if (!preferences)
                 return true;
             // clear() runs first and its answer is held, so the unreadable copies are removed
             // even when clearing failed; with cleared on the left of the && they would be
             // skipped.
             const bool cleared = preferences->clear();
             return preferences->removeUnreadableCopies() && cleared;
         }},
    };
}

QStringList signOut::run(const QList<Step> &all) {
    QStringList failed;
    for (const Step &step : all)
        if (!step.run()) {
            qCCritical(lcSignIn).noquote() << "Sign-out: could not remove the" << step.name;
            failed << step.name;
        }
    // remove() also answers false for a file that is not there, as when markPending() failed
    // earlier. Only a mark that still exists counts as a failure.
    if (failed.isEmpty() && !QFile::remove(pendingMarkPath()) && isPending()) {
        qCCritical(lcSignIn) << "Sign-out: the mark could not be removed";
        failed << QStringLiteral("mark");
    }
    return failed;
}

QStringList signOut::finish() {
    // A mark left by an earlier attempt is kept as it is. A mark that cannot be written does not
    // stop the removals; it only means that an interruption would go unnoticed at the next start.
    if (!isPending() && !markPending())
        qCWarning(lcSignIn) << "Sign-out: the mark could not be written; the removals go on";
    return run(
        steps([] { return SignInBrowser::removeBrowsingData(SignInController::browserDataFolder()); }));
}

QStringList signOut::finishPending() {
    if (!isPending())
        return {};
    qCWarning(lcSignIn) << "A sign-out did not finish: it is finished before anything is restored";
    return finish();
}
