#include "notice_records.h"

#include "alert_box.h"
#include "core/logging.h"
#include "data/alert_box_hive.h"
#include "services/notices/notice_stream.h"

#include <QDateTime>

void keepNoticeRecords() {
    static QObject anchor;
    NoticeStream::global().subscribe(NoticeStream::Stage::Record, &anchor, [](NoticeEvent &event) {
        if (event.mine)
            return;
        const Message &message = event.message;
        AlertBoxHive record;
        record.id = alertKey(event.userId, "new_feed", message.channelId);
        record.alertType = QStringLiteral("NEW_FEED");
        record.createdAt = message.createdAt ? message.createdAt : DateTime(QDateTime::currentDateTime());
        record.data = message.toJson().toObject();
        record.isRead = false;
        record.unreadCount = event.unreadCount;
        record.userId = event.userId;
        // Gathered with the notices of the next moments into one transaction: a burst costs one
        // commit per batch, not one per notice.
        if (AlertBox *box = boxAlerts())
            box->putSoon(record.id, record);
        else
            qCWarning(lcAlertStore) << "The alert store is not open; the notice's record is not kept";
    });
}
