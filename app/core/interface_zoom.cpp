/*
 * Moves one percentage along an ascending list of steps. User actions, the stored preference and
 * the screen limit all end in setPercent(), which caps the value at m_maximum and emits changed()
 * only on a real change. A shrink made by setRoom() is not stored, so a later reload() can return
 * to the user's choice once there is room.
 */
#include "interface_zoom.h"

#include "logging.h"
#include "preferences.h"

#include <algorithm>

const QList<int> &UiZoom::steps() {
    static const QList<int> all{80, 90, 100, 110, 125, 150, 175, 200};
    return all;
}

UiZoom::UiZoom(QObject *parent)
    : QObject(parent) {
    reload();
}

void UiZoom::reload() {
    const Preferences *preferences = Preferences::global();
    const qint64 stored =
        preferences ? preferences->getInt(QLatin1String(kPreferenceKey)).value_or(kDefault) : kDefault;
    // A value this version does not offer is read as the nearest step that it does.
    int nearest = kDefault;
    // The strict comparison keeps the earlier candidate on a tie: a stored 105 stays at 100, and
    // 85 gives 80.
    for (const int step : steps())
        if (qAbs(step - stored) < qAbs(nearest - stored))
            nearest = step;
    setPercent(nearest, false);
}

void UiZoom::zoomIn() {
    const auto next = std::upper_bound(steps().cbegin(), steps().cend(), m_percent);
    if (next != steps().cend())
        setPercent(*next, true);
}

void UiZoom::zoomOut() {
    const auto at = std::lower_bound(steps().cbegin(), steps().cend(), m_percent);
    if (at != steps().cbegin())
        setPercent(*(at - 1), true);
}

void UiZoom::reset() {
    setPercent(kDefault, true);
}

void UiZoom::setRoom(qreal width, qreal height, qreal minimumWidth, qreal minimumHeight) {
    int largest = steps().constFirst();
    for (const int step : steps())
        if (minimumWidth * step / 100.0 <= width && minimumHeight * step / 100.0 <= height)
            largest = step;
    m_maximum = std::max(largest, kDefault); // 100 % is always offered
    if (m_percent > m_maximum)
        setPercent(m_maximum, false);
}

void UiZoom::setPercent(int percent, bool store) {
    percent = std::min(percent, m_maximum);
    // Stored before the check for a change: with 150 stored but room for 125 only, zoomIn() leaves
    // the screen at 125 yet stores 125.
    if (store) {
        if (Preferences *preferences = Preferences::global();
            preferences && !preferences->setInt(QLatin1String(kPreferenceKey), percent))
            qCWarning(lcPreferences) << "The zoom could not be stored; it holds for this run";
    }
    if (percent == m_percent)
        return;
    m_percent = percent;
    qCInfo(lcMain) << "The interface is drawn at" << percent << "%";
    Q_EMIT changed();
}
