/*
 * Queues JSON bodies for the broker and drains them from the head whenever the link is up.
 * publish() appends a body and tries at once, and the client's connected signal drains what piled
 * up while the broker was away.
 */
#include "broker_publisher.h"

#include <QJsonDocument>

#include <cstdio>

BrokerPublisher::BrokerPublisher(const StompSettings &settings, QObject *parent)
    : QObject(parent) {
    m_client.setSettings(settings);
    connect(&m_client, &StompClient::connected, this, [this] {
        std::printf("ovu-devserver: broker connected\n");
        std::fflush(stdout);
        flush();
        Q_EMIT connected();
    });
    connect(&m_client, &StompClient::connectionLost, this, [](const QString &reason) {
        std::fprintf(stderr, "ovu-devserver: broker connection lost (%s); reconnecting\n",
                     qPrintable(reason));
    });
    m_client.activate();
}

BrokerPublisher::~BrokerPublisher() {
    m_client.deactivate();
}

void BrokerPublisher::publish(const QString &topic, const QJsonObject &body) {
    m_waiting.enqueue({QLatin1Char('/') + topic, QJsonDocument(body).toJson(QJsonDocument::Compact)});
    if (m_waiting.size() > kMaxWaiting) {
        m_waiting.dequeue();
        std::fprintf(stderr, "ovu-devserver: broker away too long; the oldest waiting body was dropped\n");
    }
    flush();
}

void BrokerPublisher::flush() {
    while (!m_waiting.isEmpty() && isConnected()) {
        const auto &[destination, body] = m_waiting.head();
        // A body leaves the queue only after send() accepts it, so a refused one keeps its place
        // at the head for the next flush.
        if (!m_client.send(destination, body))
            return;
        m_waiting.dequeue();
    }
}
