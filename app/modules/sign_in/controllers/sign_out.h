#pragma once

#include "core/export.h"

#include <QList>
#include <QString>

#include <functional>

/// @brief What sign-out removes from this computer, in an order that a kill at any moment cannot
/// turn into a half session.
///
/// A mark is written first; then the browser's data (the identity service's cookies), the alert
/// store, the downloaded toast pictures and the picture cache go; the preferences with the stored
/// session go last, and only then the mark. Every start finishes a sign-out whose mark it finds before
/// it restores anything, so the next person at a shared computer finds either the whole session of
/// the previous one (a kill before the mark) or nothing of it.
namespace signOut {

/// One thing removed; answers whether nothing of it is left.
struct APP_EXPORT Step {
    QString name;
    std::function<bool()> run;
};

/// The mark of a sign-out that has begun: a file in the application's data folder.
APP_EXPORT QString pendingMarkPath();
/// Whether a sign-out began and did not end.
APP_EXPORT bool isPending();
/// Writes the mark (durably, before anything is removed); answers whether it is on disk.
APP_EXPORT bool markPending();
/// The removals in their order, the preferences last; @p browserData removes the sign-in browser's
/// data (a running browser is ended first by the caller's step).
APP_EXPORT QList<Step> steps(std::function<bool()> browserData);
/// Runs @p all in order (each even when one before failed), then removes the mark when every one
/// succeeded; answers the names of the steps that failed.
APP_EXPORT QStringList run(const QList<Step> &all);
/// Runs every removal again (the sign-in browser no longer running), the mark first: a retry.
/// Answers the names of the steps that failed.
APP_EXPORT QStringList finish();
/// At start: finishes a sign-out whose mark is there. Answers the names of the steps that failed
/// (empty: nothing was pending, or it is finished now).
APP_EXPORT QStringList finishPending();

} // namespace signOut
