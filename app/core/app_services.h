#pragma once

#include "export.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "router.h"

class QQmlEngine;
class QJSEngine;

/// @brief The views' door to the router. Controllers are reached as typed properties of the
/// Controllers singleton (app/routes/controllers.h), never by a name given as text.
class APP_EXPORT AppServices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(Router *router READ router CONSTANT)
public:
    static AppServices *create(QQmlEngine *, QJSEngine *);

    [[nodiscard]] Router *router() const;

private:
    AppServices() = default;
};
