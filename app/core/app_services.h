#pragma once

#include "export.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "router.h"

class QQmlEngine;
class QJSEngine;

/// @brief The one door through which views reach the registry and the router.
class APP_EXPORT AppServices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(Router *router READ router CONSTANT)
public:
    static AppServices *create(QQmlEngine *, QJSEngine *);

    /// The registered object of class @p className (created on first use); null when not registered.
    Q_INVOKABLE QObject *find(const QString &className) const;
    Q_INVOKABLE bool isRegistered(const QString &className) const;
    [[nodiscard]] Router *router() const;

private:
    AppServices() = default;
};
