#pragma once

#include "core/controller.h"

#include <QtQml/qqmlregistration.h>

#include <QString>

/// @brief Holder of the signed-in user's bearer token and of the backend's base addresses.
class APP_EXPORT Endpoint : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the service registry")
    Q_PROPERTY(QString jwt READ jwt WRITE setJwt NOTIFY jwtChanged)
    Q_PROPERTY(QString API_URL READ API_URL CONSTANT)
    Q_PROPERTY(QString IMAGE_URL READ IMAGE_URL CONSTANT)
public:
    explicit Endpoint(QObject *parent = nullptr);

    [[nodiscard]] QString jwt() const { return m_jwt; }
    void setJwt(const QString &jwt);
    /// Ends the signed-in session (sign-out): the token is forgotten, and calls sent before act no
    /// more on what comes back (a renewed token in their answers is not kept).
    void endSession();
    /// Grows with every ended session; a call compares it before and after its wait.
    [[nodiscard]] static quint64 sessionGeneration();

    /// scheme + "://" + host + ":" + port + "/api/v1", from the configuration, computed on first use.
    [[nodiscard]] QString API_URL() const;
    /// API_URL + "/upload-images": the base of stored images.
    [[nodiscard]] QString IMAGE_URL() const;

Q_SIGNALS:
    void jwtChanged();

private:
    QString m_jwt;
    mutable QString m_apiUrl;
};
