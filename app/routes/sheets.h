#pragma once

#include "core/export.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

class QQmlEngine;
class QJSEngine;

/// @brief Opens the sheets whose controllers live exactly as long as the sheet: a fresh controller
/// and provider are registered, the sheet is shown, and both are removed once it has closed.
class APP_EXPORT Sheets : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static Sheets *create(QQmlEngine *, QJSEngine *);
    static Sheets &global();

    /// The channel-creation sheet (one at a time).
    Q_INVOKABLE void openCreateChannel() { createChannel(); }
    QCoro::Task<> createChannel();

private:
    Sheets() = default;
};
