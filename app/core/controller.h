#pragma once

#include "export.h"

#include <QObject>

/// @brief Base of every object the registry manages with a life cycle: controllers and providers.
///
/// onInit runs right after the object is created and registered, onReady after the next frame the
/// window draws, onClose when its registry entry is removed. Each runs once.
class APP_EXPORT Controller : public QObject {
    Q_OBJECT
public:
    explicit Controller(QObject *parent = nullptr);
    ~Controller() override;

    virtual void onInit() {}
    virtual void onReady() {}
    virtual void onClose() {}

    [[nodiscard]] bool isClosed() const { return m_closed; }

private:
    friend class Registry;
    bool m_initialised = false;
    bool m_readyDone = false;
    bool m_closed = false;
};
