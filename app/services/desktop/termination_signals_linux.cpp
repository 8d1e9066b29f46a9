/*
 * Turns SIGTERM, SIGHUP and SIGINT into an ordinary exit of the event loop. onSignal() writes the
 * signal's number as one byte into a socket pair; the notifier on the other end wakes the event
 * loop, where logging and QCoreApplication::exit() may be used.
 */
#include "termination_signals.h"

#include "core/logging.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
/// The handler's end of the pair: a signal handler may only write, so it hands the signal's number
/// to the event loop through it.
int signalWriteEnd = -1;

void onSignal(int number) {
    const auto byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(signalWriteEnd, &byte, 1);
}
} // namespace

void endOnTerminationSignals() {
    if (signalWriteEnd >= 0)
        return;
    int pair[2];
    // Non-blocking, so a full buffer cannot hang the handler; close-on-exec, so programs started
    // from here do not inherit the pair. On failure signalWriteEnd stays -1 and the signals keep
    // their earlier handling.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair) != 0) {
        qCWarning(lcDesktop) << "The end of the session cannot be watched: a log-out ends the client at once";
        return;
    }
    signalWriteEnd = pair[0];
    auto *notifier = new QSocketNotifier(pair[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(
        notifier, &QSocketNotifier::activated, notifier, [fd = pair[1]] {
            unsigned char number = 0;
            if (::read(fd, &number, 1) != 1)
                return;
            qCInfo(lcDesktop).noquote()
                << QStringLiteral("The system asked the client to end (signal %1)").arg(int(number));
            QCoreApplication::exit(0);
        });
    // The handlers go in last: from here a signal can arrive at any moment, and onSignal() needs
    // signalWriteEnd to be set.
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(number, &action, nullptr);
}
