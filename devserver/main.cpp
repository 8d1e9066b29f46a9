// ovu-devserver: the reference backend of the development stack and the tests.
#include "dev_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <unistd.h>

// The exit status tells the causes apart: 2 for a configuration or data folder that cannot be
// used, 1 for a database that does not open or a port that cannot be listened on. Otherwise it is
// the event loop's own result.
int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ovu-devserver"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "The reference backend of the OVU Notification Services development stack, on 127.0.0.1 only."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port on 127.0.0.1 (0: any free port)."),
                                        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption configOption(
        QStringLiteral("config"),
        QStringLiteral(
            "Configuration with the broker and identity settings (the client's keys: broker.*, moph.*, "
            "providerId.*, signIn.redirectUri)."),
        QStringLiteral("file"));
    const QCommandLineOption dataOption(
        QStringLiteral("data"), QStringLiteral("Folder of the database (default: in memory, gone at exit)."),
        QStringLiteral("folder"));
    const QCommandLineOption demoOption(QStringLiteral("demo"),
                                        QStringLiteral("Post a notice for the demo person every N seconds."),
                                        QStringLiteral("seconds"), QStringLiteral("0"));
    const QCommandLineOption noSeedOption(
        QStringLiteral("no-seed"), QStringLiteral("Start with an empty database instead of the demo data."));
    const QCommandLineOption offerOption(
        QStringLiteral("offer-version"),
        QStringLiteral("Version the update host offers (default: the client's own)."),
        QStringLiteral("version"));
    parser.addOptions({portOption, configOption, dataOption, demoOption, noSeedOption, offerOption});
    // Ends the process itself for --help and for unknown options, so the code below sees only
    // options that parsed.
    parser.process(app);

    DevServer::Settings settings;
    if (parser.isSet(configOption)) {
        if (const QString error = settings.load(parser.value(configOption)); !error.isEmpty()) {
            std::fprintf(stderr, "ovu-devserver: %s\n", qPrintable(error));
            return 2;
        }
    }
    if (parser.isSet(dataOption)) {
        const QString folder = parser.value(dataOption);
        // Creates missing parent folders too and also succeeds when the folder already exists, so
        // a restart on the same data works.
        if (!QDir().mkpath(folder)) {
            std::fprintf(stderr, "ovu-devserver: cannot make the folder %s\n", qPrintable(folder));
            return 2;
        }
        settings.databasePath = QDir(folder).filePath(QStringLiteral("devserver.sqlite"));
    }
    settings.seed = !parser.isSet(noSeedOption);

    // Declared after app, so it is destroyed before it: the server's timer and sockets go while
    // the application object still exists. It stands outside the try block because it must live
    // until the event loop ends.
    std::unique_ptr<DevServer> server;
    try {
        server = std::make_unique<DevServer>(settings);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "ovu-devserver: cannot open the database: %s\n", e.what());
        return 1;
    }
    // Set before listening starts, so the first manifest request already sees the chosen version.
    if (parser.isSet(offerOption))
        server->setUpdateOffer(DevServer::UpdateOffer::offering(parser.value(offerOption)));
    // With 0 the system picks a free port. The answer is the port really in use, which is what
    // gets printed below.
    const quint16 port = server->listen(quint16(parser.value(portOption).toUInt()));
    if (port == 0) {
        std::fprintf(stderr, "ovu-devserver: cannot listen on 127.0.0.1:%s\n",
                     qPrintable(parser.value(portOption)));
        return 1;
    }
    // Text that is not a number converts to 0, which means off.
    server->setDemoInterval(parser.value(demoOption).toInt());
    // A plain kill ends the event loop, so the database and the broker connection close cleanly. The
    // handler only writes to a pipe (all it may do); the loop reads it.
    static int signalPipe[2];
    // If no pipe can be made, the handlers are not installed and both signals keep their default
    // action, ending the process at once.
    if (::pipe(signalPipe) == 0) {
        auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
        const auto onSignal = [](int) { [[maybe_unused]] const auto n = ::write(signalPipe[1], "x", 1); };
        std::signal(SIGTERM, onSignal);
        std::signal(SIGINT, onSignal);
    }
    // Printed only after listening has succeeded, so a script that waits for these lines can
    // connect right away and learn the port when it asked for 0.
    std::printf("ovu-devserver: update public key %s\n", server->updatePublicKey().constData());
    std::printf("ovu-devserver: listening on http://127.0.0.1:%u\n", port);
    // Output to a pipe or file is normally buffered in blocks; without the flush a waiting reader
    // could see nothing while the server runs.
    std::fflush(stdout);
    return QCoreApplication::exec();
}
