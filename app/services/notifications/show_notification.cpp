#include "show_notification.h"

#include "core/logging.h"
#include "core/notice_pictures.h"
#include "core/preferences.h"
#include "core/registry.h"
#include "notification_settings.h"
#include "quiet_hours.h"
#include "services/http/endpoint.h"
#include "services/http/http_client.h"
#include "services/notices/notice_stream.h"
#include "toast_sink.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTimer>
#include <QTimerEvent>

Q_LOGGING_CATEGORY(lcToast, "NOTIFICATION")

namespace {

constexpr qsizetype kToastSourceChars = 2000;

ToastContext &toastContext() {
    static ToastContext context;
    return context;
}

ToastActivationHandler &activationHandler() {
    static ToastActivationHandler handler;
    return handler;
}

/// Alert toasts past a few a second (a burst of join requests) are gathered into one toast per kind
/// a second later: a burst never makes a queue that an urgent notice, or the user, waits behind.
class AlertBurst : public QObject, private AlertBurstLimits {
public:
    static AlertBurst &global() {
        static AlertBurst burst;
        return burst;
    }
    /// Whether the alert titled @p title is gathered instead of shown now.
    bool gather(const QString &title) {
        const qint64 now = m_clock.elapsed();
        while (!m_recent.isEmpty() && now - m_recent.first() >= kWindowMs)
            m_recent.removeFirst();
        if (m_recent.size() < kPerSecond && m_gathered.isEmpty()) {
            m_recent.append(now);
            return false;
        }
        auto it = std::find_if(m_gathered.begin(), m_gathered.end(),
                               [&title](const std::pair<QString, int> &g) { return g.first == title; });
        if (it == m_gathered.end())
            m_gathered.append({title, 1});
        else
            ++it->second;
        if (!m_flush.isActive())
            m_flush.start();
        return true;
    }
    void clear() {
        m_gathered.clear();
        m_recent.clear();
        m_flush.stop();
    }

private:
    AlertBurst() {
        m_clock.start();
        m_flush.setSingleShot(true);
        m_flush.setInterval(kWindowMs);
        connect(&m_flush, &QTimer::timeout, this, [this] { flush(); });
    }
    void flush() {
        m_recent.clear();
        for (const auto &[title, count] : std::exchange(m_gathered, {})) {
            Toast toast;
            toast.group = QStringLiteral("alerts:") + title;
            toast.title = title;
            toast.body = title == QStringLiteral("ขอเข้าร่วมกลุ่ม")
                             ? QStringLiteral("คำขอเข้าร่วมใหม่ %1 รายการ").arg(count)
                             : QStringLiteral("การแจ้งเตือนใหม่ %1 รายการ").arg(count);
            toast.iconPath = getAssetImagePath();
            toast.onEvent = [](const QString &eventType) {
                if (eventType != QLatin1String("activated"))
                    return;
                if (const ToastActivationHandler &handler = activationHandler())
                    handler(ToastTarget{std::nullopt, std::nullopt, true});
            };
            qCInfo(lcToast) << "Alerts of a burst are shown as one toast:" << count;
            ToastSink::global().show(std::move(toast));
        }
    }

    QElapsedTimer m_clock;
    QList<qint64> m_recent; // when the alert toasts of the last second were shown
    QList<std::pair<QString, int>> m_gathered;
    QTimer m_flush;
};

QString supportFolder() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dir);
    return dir;
}

} // namespace

QCoro::Task<QString> getImageBytes(QString url) {
    // A plain client: no token, whatever the status, the body is the picture.
    const HttpClient client;
    const QByteArray bytes = co_await client.download(url);
    // The notification server decodes what it is given: nothing larger than a notice's picture may be,
    // in bytes or in the pixels its header claims.
    if (bytes.isEmpty()) {
        qCWarning(lcToast) << "The toast picture did not come; the toast goes without it";
        co_return QString();
    }
    if (bytes.size() > NoticePictures::kMaxBytes) {
        qCWarning(lcToast) << "The toast picture is too large; the toast goes without it";
        co_return QString();
    }
    {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        const QSize claimed = QImageReader(&buffer).size();
        if (claimed.isValid() && qint64(claimed.width()) * claimed.height() > NoticePictures::kMaxPixels) {
            qCWarning(lcToast) << "The toast picture has too many pixels; the toast goes without it";
            co_return QString();
        }
    }
    const QString path = supportFolder() + QStringLiteral("/%1.png").arg(QTime::currentTime().msec());
    // Private to the user, and written whole before the toast names it.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(bytes) != bytes.size() || !file.commit()) {
        qCWarning(lcToast).noquote() << "Cannot write the toast picture" << path << file.errorString();
        co_return QString();
    }
    co_return path;
}

bool removeDownloadedToastPictures() {
    // getImageBytes names them by the millisecond: one to three digits and ".png".
    static const QRegularExpression name(QStringLiteral("^\\d{1,3}\\.png$"));
    QDir folder(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    bool all = true;
    for (const QString &file : folder.entryList({QStringLiteral("*.png")}, QDir::Files))
        if (name.match(file).hasMatch() && !folder.remove(file)) {
            qCWarning(lcToast).noquote() << "Cannot remove the toast picture" << folder.filePath(file);
            all = false;
        }
    return all;
}

QString getAssetImagePath() {
    // The icon is drawn from our SVG once per run.
    static const QImage icon = [] {
        QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QSvgRenderer renderer(QStringLiteral(":/assets/images/AppIcon.svg"));
        QPainter painter(&image);
        renderer.render(&painter);
        return image;
    }();
    // Written whole and then renamed: a notification server reading the file never sees half of it.
    // Once per run, and again only when the file went away: a burst of notices encodes no pictures.
    const QString path = supportFolder() + QStringLiteral("/AppIcon.png.png");
    static bool written = false;
    if (written && QFile::exists(path))
        return path;
    written = true;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !icon.save(&file, "PNG") || !file.commit())
        qCWarning(lcToast).noquote() << "Cannot write the toast icon" << path;
    return path;
}

void dropGatheredAlerts() {
    AlertBurst::global().clear();
}

void setToastActivationHandler(ToastActivationHandler handler) {
    activationHandler() = std::move(handler);
}

void removeNotificationGroup(const QString &group) {
    ToastSink::global().removeGroup(group);
}

void setToastContext(ToastContext context) {
    toastContext() = std::move(context);
}

QCoro::Task<> showNotification(ToastContent content) {
    qCInfo(lcToast) << "Showing notificaiton...";
    const NotificationSettings &settings = NotificationSettings::global();
    const ToastContext &context = toastContext();
    ToastRequest request;
    request.isAlert = content.isAlert;
    request.ownNotice = content.ownNotice;
    request.notificationsOn = settings.notificationsOn();
    qCInfo(lcToast).noquote() << QStringLiteral("Is enabel notification: ") + (request.notificationsOn
                                                                                   ? QStringLiteral("true")
                                                                                   : QStringLiteral("false"));
    if (content.channelId)
        request.level = settings.channelLevel(*content.channelId);
    if (content.channelId && context.channelOnScreen)
        request.windowShowsChannel = context.channelOnScreen(*content.channelId);
    request.soundsOn = settings.soundsOn();
    request.quietNow = request.notificationsOn && HeldToasts::global().isQuietNow();
    const ToastDecision decision = decideToast(request);
    if (content.reminder && !decision.remind) {
        if (content.channelId) // switched off, no longer urgent, or looked at: the reminders end
            UrgentReminders::global().stop(*content.channelId);
        co_return;
    }
    if (decision.action == ToastDecision::Action::Drop) {
        qCInfo(lcToast) << "No toast:" << decision.reason;
        co_return;
    }
    // In quiet hours the toast waits for the period's end, summed up with the others of its channel.
    if (decision.action == ToastDecision::Action::Hold) {
        HeldToasts::global().hold(content.title, content.body, content.channelId, content.channelTypeId,
                                  content.isAlert);
        co_return;
    }
    if (content.isAlert && AlertBurst::global().gather(content.title))
        co_return;
    if (decision.remind && content.channelId && !content.reminder)
        UrgentReminders::global().remind(content);

    Toast toast;
    toast.group = content.channelId ? QString::number(*content.channelId) : QStringLiteral("null");
    toast.title = content.title;
    // A toast shows a few lines: a long notice is cut before its marks are cleaned.
    toast.body = cleanMarkdown(content.body.left(kToastSourceChars));
    toast.iconPath = getAssetImagePath();
    toast.critical = decision.critical;
    toast.sound = decision.sound;
    qCInfo(lcToast).noquote() << QStringLiteral("Image path windows:") + toast.iconPath;
    if (content.contentType == QLatin1String("IMAGE") && content.imagePath) {
        Registry &registry = Registry::global();
        const QString base =
            registry.isRegistered<Endpoint>() ? registry.find<Endpoint>()->IMAGE_URL() : QString();
        // A picture that could not be fetched, kept or taken leaves the toast without it: the notice
        // itself must still be seen.
        toast.imagePath = co_await getImageBytes(base + QLatin1Char('/') + *content.imagePath);
    }

    // Each toast acts on its own channel and kind when clicked, however many toasts came after it.
    const ToastTarget target{content.channelId, content.channelTypeId, content.isAlert};
    toast.onEvent = [target](const QString &eventType) {
        qCInfo(lcToast).noquote() << QStringLiteral("Notificaiton windows event type: %1 ").arg(eventType);
        if (eventType != QLatin1String("activated"))
            return;
        if (target.channelId)
            UrgentReminders::global().stop(*target.channelId); // acted on
        if (const ToastActivationHandler &handler = activationHandler())
            handler(target);
    };
    ToastSink::global().show(std::move(toast));
}

void toastNotices() {
    static QObject anchor;
    NoticeStream::global().subscribe(NoticeStream::Stage::Toast, &anchor, [](NoticeEvent &event) {
        const Message &message = event.message;
        if (!message.title || !message.content)
            return;
        ToastContent toast;
        toast.title = *message.title;
        toast.body = *message.content;
        toast.contentType = message.contentType.value_or(QStringLiteral("TEXT"));
        toast.channelId = message.channelId;
        toast.channelTypeId = message.channelTypeId;
        if (message.imagePath.isString())
            toast.imagePath = message.imagePath.toString();
        toast.ownNotice = event.mine;
        showNotification(std::move(toast));
    });
}

UrgentReminders &UrgentReminders::global() {
    static UrgentReminders reminders;
    return reminders;
}

UrgentReminders::UrgentReminders() {
    // A channel no longer urgent is reminded of no more.
    connect(&NotificationSettings::global(), &NotificationSettings::channelLevelChanged, this,
            [this](qint64 channelId, ChannelLevel level) {
                if (level != ChannelLevel::Urgent)
                    stop(channelId);
            });
}

void UrgentReminders::remind(const ToastContent &content) {
    if (!content.channelId)
        return;
    Entry &entry = m_entries[*content.channelId];
    if (entry.timer)
        killTimer(entry.timer);
    entry.content = content;
    entry.content.reminder = true;
    entry.shown = 0;
    entry.timer = startTimer(m_intervalMs);
}

void UrgentReminders::stop(qint64 channelId) {
    const auto it = m_entries.find(channelId);
    if (it == m_entries.end())
        return;
    killTimer(it->timer);
    m_entries.erase(it);
    qCInfo(lcToast) << "The reminders of an urgent channel end";
}

void UrgentReminders::stopAll() {
    for (const Entry &entry : std::as_const(m_entries))
        killTimer(entry.timer);
    m_entries.clear();
}

int UrgentReminders::shown(qint64 channelId) const {
    return m_entries.value(channelId).shown;
}

void UrgentReminders::timerEvent(QTimerEvent *event) {
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->timer != event->timerId())
            continue;
        ++it->shown;
        const ToastContent content = it->content;
        if (it->shown >= kMaxReminders) {
            killTimer(it->timer);
            m_entries.erase(it);
        }
        qCInfo(lcToast) << "An urgent channel is reminded of";
        showNotification(content); // the gate may end it (stop) before it shows
        return;
    }
}
