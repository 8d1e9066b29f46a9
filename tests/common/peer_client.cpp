// Another person's client for the end-to-end tests: the same client as the program's, started in
// its own process with its own folders and the stored session of one person of the reference
// backend, on the test's desktop. It answers commands on its standard input, one per line, with
// one line starting "PEER " on its standard output; the client's own log goes to standard error.
//   open <channel id>  opens that followed channel   -> "PEER opened <id>" or "PEER not-opened <id>"
//   state              what the client holds now     -> "PEER state {json}" (see PeerClient::state)
// Usage: e2e_peer_client <home folder> <backend url> <user id>   (the configuration: home/client.json)
#include "client_session.h"
#include "notifier_access.h"

#include "modules/notifier/controllers/notifier_controller.h"
#include "services/stomp/stomp_client.h"
#include "services/stomp/stomp_foreground.h"

#include <QApplication>
#include <QJsonArray>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

namespace {

void say(const QString &line) {
    std::fputs(qPrintable(QStringLiteral("PEER ") + line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

NotifierController *notifier() {
    return Registry::global().find<NotifierController>();
}

QJsonArray followedIds() {
    QJsonArray ids;
    if (NotifierController *n = notifier())
        for (const PagedList<Subscribe> *list : {&n->publicChannelPages(), &n->internalChannelPages()})
            for (const auto &s : list->items())
                if (s->channelId)
                    ids.append(*s->channelId);
    return ids;
}

/// The unread count of each followed channel, by channel id.
QJsonObject unreadCounts() {
    QJsonObject counts;
    if (NotifierController *n = notifier())
        for (const PagedList<Subscribe> *list : {&n->publicChannelPages(), &n->internalChannelPages()})
            for (const auto &s : list->items())
                if (s->channelId)
                    counts.insert(QString::number(*s->channelId), s->unreadCount.value_or(0));
    return counts;
}

QJsonObject state() {
    NotifierController *n = notifier();
    const auto active = n ? n->activeChannelID() : std::nullopt;
    return {
        {QStringLiteral("active"), active ? QJsonValue(*active) : QJsonValue()},
        {QStringLiteral("followed"), followedIds()},
        {QStringLiteral("topics"),
         QJsonArray::fromStringList(
             Preferences::global()->getStringList(QStringLiteral("topics")).value_or(QStringList()))},
        {QStringLiteral("subscribed"), QJsonArray::fromStringList(stompWebSocketTopics())},
        {QStringLiteral("connected"), stompForegroundClient().state() == StompClient::State::Connected},
        {QStringLiteral("unread"), unreadCounts()},
    };
}

/// Opens followed channel @p id once the followed lists hold it (they may still be loading).
void open(qint64 id, int triesLeft = 100) {
    if (!followedIds().contains(id)) {
        if (triesLeft == 0)
            say(QStringLiteral("not-opened %1").arg(id));
        else
            QTimer::singleShot(100, qApp, [id, triesLeft] { open(id, triesLeft - 1); });
        return;
    }
    notifier()->tapChannel(id);
    auto *poll = new QTimer(qApp);
    auto deadline = std::make_shared<int>(50);
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, id, deadline] {
        const bool opened = notifier() && notifier()->activeChannelID() == id;
        if (opened || --*deadline == 0) {
            say((opened ? QStringLiteral("opened %1") : QStringLiteral("not-opened %1")).arg(id));
            poll->deleteLater();
        }
    });
    poll->start(100);
}

void run(const QString &command) {
    const QStringList words = command.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.value(0) == QStringLiteral("open"))
        open(words.value(1).toLongLong());
    else if (words.value(0) == QStringLiteral("state"))
        say(QStringLiteral("state ") +
            QString::fromUtf8(QJsonDocument(state()).toJson(QJsonDocument::Compact)));
    else
        say(QStringLiteral("unknown ") + command);
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    if (argc < 4)
        return 2;
    const QDir home(QString::fromLocal8Bit(argv[1]));
    client_session::usePrivateFolders(home);
    QFile configFile(home.filePath(QStringLiteral("client.json")));
    if (!configFile.open(QIODevice::ReadOnly))
        return 2;
    const QJsonObject config = QJsonDocument::fromJson(configFile.readAll()).object();
    client_session::Client client;
    if (!client.start(config, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]).toLongLong(),
                      home))
        return 1;
    say(QStringLiteral("started"));

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[512];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) { // the test ended
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, n);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            run(QString::fromUtf8(pending.left(end)).trimmed());
            pending.remove(0, end + 1);
        }
    });
    const int code = QCoreApplication::exec();
    client.stop();
    return code;
}
