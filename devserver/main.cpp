// ovu-devserver: the reference backend of the development stack and the tests.
#include "dev_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ovu-devserver"));
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port on 127.0.0.1 (0: any free port)."),
                                        QStringLiteral("port"), QStringLiteral("0"));
    parser.addOption(portOption);
    const QCommandLineOption offerOption(
        QStringLiteral("offer-version"),
        QStringLiteral("Version the update host offers (default: the client's own)."),
        QStringLiteral("version"));
    parser.addOption(offerOption);
    parser.process(app);

    DevServer server;
    if (parser.isSet(offerOption))
        server.setUpdateOffer(DevServer::UpdateOffer::offering(parser.value(offerOption)));
    const quint16 port = server.listen(quint16(parser.value(portOption).toUInt()));
    if (port == 0) {
        std::fprintf(stderr, "ovu-devserver: cannot listen on 127.0.0.1:%s\n",
                     qPrintable(parser.value(portOption)));
        return 1;
    }
    std::printf("ovu-devserver: listening on http://127.0.0.1:%u\n", port);
    std::fflush(stdout);
    return QCoreApplication::exec();
}
