// Writes alerts into the store in the folder given, printing "ack N" after each write returns,
// until it is killed. The alert store test kills it mid-stream and reads the store back.
#include "services/alert_store/alert_box.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    std::unique_ptr<AlertBox> box = AlertBox::open(QString::fromLocal8Bit(argv[1]));
    if (!box)
        return 1;
    for (int i = 0;; ++i) {
        AlertBoxHive record;
        record.id = QStringLiteral("41_key_new_feed_%1").arg(i, 6, 10, QLatin1Char('0'));
        record.alertType = QStringLiteral("NEW_FEED");
        record.userId = 41;
        record.unreadCount = i;
        if (!box->put(record.id, record))
            return 1;
        std::printf("ack %d\n", i);
        std::fflush(stdout);
    }
}
