#pragma once

#include "services/stomp/stomp_client.h"

#include <QJsonObject>
#include <QQueue>

/// @brief Publishes the backend's bodies to the broker over one STOMP connection.
///
/// Bodies sent while the broker is away wait in a bounded queue and go out, in order, once the
/// connection is back; the oldest are dropped (with a log line) when the queue is full.
class BrokerPublisher : public QObject {
    Q_OBJECT
public:
    explicit BrokerPublisher(const StompSettings &settings, QObject *parent = nullptr);
    ~BrokerPublisher() override;

    /// Sends @p body to the topic named @p topic ("topic/…"), as JSON text.
    void publish(const QString &topic, const QJsonObject &body);
    [[nodiscard]] bool isConnected() const { return m_client.state() == StompClient::State::Connected; }

Q_SIGNALS:
    void connected();

private:
    void flush();

    StompClient m_client;
    QQueue<QPair<QString, QByteArray>> m_waiting;
    static constexpr qsizetype kMaxWaiting = 10000;
};
