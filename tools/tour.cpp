// The screen tour: starts the client against the development stack, walks through its screens and
// saves one PNG per screen, so the screens can be looked at without clicking through them.
//   ovu-tour --config FILE --devserver URL --out DIR [--user ID] [--signed-out] [--theme light|dark]

#include "../tests/common/client_session.h"
#include "../tests/common/notifier_access.h"

#include "core/interface_zoom.h"
#include "modules/channel/controllers/channel_controller.h"
#include "modules/create_channel/controllers/create_channel_controller.h"
#include "modules/feed/controllers/feed_controller.h"
#include "modules/feed/controllers/feed_group_member_controller.h"
#include "modules/home/controllers/home_controller.h"
#include "modules/notifier/controllers/notifier_controller.h"
#include "modules/push_notify/controllers/push_notify_controller.h"
#include "modules/setting/controllers/setting_controller.h"
#include "routes/sheets.h"
#include "services/alert_store/alert_box.h"
#include "services/desktop/appearance.h"
#include "services/notices/notice_stream.h"
#include "services/overlay/overlay_service.h"
#include "services/updater/updater_controller.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

// One entry of the queue. delayMs counts from the end of the action before it, not from the start
// of the tour, so a longer wait in one step moves the later ones back by the same amount.
struct Step {
    int delayMs;
    std::function<void()> action;
};

// Plays a queue of steps on the application's event loop, one timer at a time, and ends the
// application when the queue is empty. The window is borrowed: it has to stay alive until the loop
// has ended. A picture that cannot be saved does not stop the tour; it shows up in the exit code.
class Tour : public QObject {
public:
    Tour(QQuickWindow *window, QString outDir)
        : m_window(window)
        , m_outDir(std::move(outDir)) {}

    // Appends and returns at once; the action runs later, from the event loop. By then the block
    // in main that built it has been left, so an action must capture what it needs by value.
    void add(int delayMs, std::function<void()> action) { m_steps.append({delayMs, std::move(action)}); }
    // Queues a picture with its own wait of 1500 ms, which adds to the delay of the steps before
    // it. An empty step of 500 ms followed by a shot gives the screen 2000 ms to settle.
    void shot(const QString &name) {
        add(1500, [this, name] {
            const QString path = QDir(m_outDir).filePath(name + QStringLiteral(".png"));
            // The scene is rendered as it stands at this moment, and save() picks the PNG format
            // from the suffix. It returns false when the folder is missing or cannot be written.
            const bool saved = m_window->grabWindow().save(path);
            std::fprintf(stdout, "%s %s\n", saved ? "saved" : "FAILED", qPrintable(path));
            m_failed = m_failed || !saved;
        });
    }
    void run() { next(); }
    [[nodiscard]] bool failed() const { return m_failed; }

private:
    // Takes one step off the queue, waits for its delay, runs it and calls itself again. The stack
    // does not grow, because each round goes through a timer. Even a delay of 0 returns to the
    // event loop first, so events already posted are handled between two steps.
    void next() {
        if (m_steps.isEmpty()) {
            // exit() has an effect only while the event loop runs. run() is called before exec(),
            // so the queue must hold at least one step by then; with an empty one this call would
            // be lost and the loop would not end. Both branches in main add a shot.
            QCoreApplication::exit(m_failed ? 1 : 0);
            return;
        }
        // The step leaves the queue before it runs and is copied into the timer's lambda, as this
        // local is gone by the time the timer fires. Passing this as the context drops the pending
        // step if the tour is destroyed first.
        const Step step = m_steps.takeFirst();
        QTimer::singleShot(step.delayMs, this, [this, step] {
            step.action();
            next();
        });
    }

    QQuickWindow *m_window;
    QString m_outDir;
    QList<Step> m_steps;
    bool m_failed = false;
};

/// The item named @p name among @p item's visual descendants.
QQuickItem *findVisual(QQuickItem *item, const QString &name) {
    // Depth first, the item itself before its children, and the first match wins whether or not it
    // is visible. The item must not be null.
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = findVisual(child, name))
            return found;
    return nullptr;
}

/// An object of the screens by name; pages pushed by the router are children of its stack, popups
/// of the item that declares them, and what a loader put on the overlay is found in the scene.
QObject *findNamed(QQuickWindow *window, const QString &name) {
    // The QObject tree is searched first because it covers objects that are not items, such as
    // popups. The visual tree comes second, for items whose QObject parent lies outside the
    // window.
    QObject *found = window->findChild<QObject *>(name);
    if (!found)
        found = findVisual(window->contentItem(), name);
    // A miss is reported on stderr and returned as null. The callers then skip their action and
    // the tour goes on, so the next picture shows the screen unchanged and the exit code stays as
    // it was.
    if (!found)
        std::fprintf(stderr, "tour: no %s on the screen\n", qPrintable(name));
    return found;
}

QUrl pushNotifyView() {
    return QUrl(QStringLiteral("qrc:/qt/qml/Ovu/modules/push_notify/views/PushNotifyView.qml"));
}

/// A key press and release, as the keyboard gives them.
void pressKey(QQuickWindow *window, int key) {
    // sendEvent() delivers before it returns, so the events can live on the stack. They go
    // straight to the window, which hands them to its focused item; the desktop's keyboard focus
    // plays no part.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &release);
}

/// One alert of every kind for @p userId, as the broker would have brought them (the last one read).
void storeOneAlertOfEachKind(qint64 userId) {
    // Without an open box nothing is stored, and the tour goes on with the alert page as it is.
    AlertBox *box = boxAlerts();
    if (!box)
        return;
    // Taken once, so that the ages of the rows are exact relative to each other.
    const QDateTime now = QDateTime::currentDateTime();
    // One payload serves all kinds: it holds the names of the inviter, the requester and the admin
    // together. The rows differ only in the channelId that is added to their copy below.
    const QJsonObject channel{{QStringLiteral("channelName"), QStringLiteral("ICU สายธารา")},
                              {QStringLiteral("channelTypeId"), 2},
                              {QStringLiteral("inviterNameTH"), QStringLiteral("กัลยา ศรีสุข")},
                              {QStringLiteral("requesterNameTh"), QStringLiteral("สุดารัตน์ ใจงาม")},
                              {QStringLiteral("requesterNameEn"), QStringLiteral("Sudarat Jaingam")},
                              {QStringLiteral("adminNameTh"), QStringLiteral("วิทยา ทองดี")},
                              {QStringLiteral("adminNameEn"), QStringLiteral("Witthaya Thongdee")},
                              {QStringLiteral("title"), QStringLiteral("ประกาศโรงพยาบาลสายธาราเวชการ")}};
    // Ages run from 3 minutes to 3000, which is 50 hours, so the list shows minutes, hours and
    // days. The first four rows are unread and the last three are read.
    const struct {
        const char *kind;
        const char *type;
        int minutesAgo;
        bool read;
    } kinds[] = {{"request_join", "REQUEST_JOIN_CHANNEL", 3, false},
                 {"invite", "INVITE_JOIN_CHANNEL", 20, false},
                 {"new_feed", "NEW_FEED", 45, false},
                 {"approve_join", "APPROVE_JOIN_CHANNEL", 120, false},
                 {"reject_join", "REJECT_JOIN_CHANNEL", 600, true},
                 {"admin_remove_channel_member", "ADMIN_REMOVE_CHANNEL_MEMBER", 1500, true},
                 {"admin_remove_channel", "ADMIN_REMOVE_CHANNEL", 3000, true}};
    qint64 channelId = 900;
    for (const auto &k : kinds) {
        AlertBoxHive r;
        // The channel number is raised once per row, here, before it is used: the first row gets
        // 901 and the seventh 907. The insert into data below relies on this having happened
        // already, so that key and payload name the same channel.
        r.id = alertKey(userId, k.kind, ++channelId);
        r.alertType = QString::fromLatin1(k.type);
        // The age is turned into seconds and subtracted: 3 minutes ago is addSecs(-180).
        r.createdAt = DateTime(now.addSecs(-60 * k.minutesAgo));
        QJsonObject data = channel;
        data.insert(QStringLiteral("channelId"), channelId);
        r.data = data;
        r.isRead = k.read;
        r.userId = userId;
        if (r.alertType == QLatin1String("NEW_FEED"))
            r.unreadCount = 3;
        box->put(r.id, r);
        if (r.alertType == QLatin1String("REQUEST_JOIN_CHANNEL")) {
            // A second person asks to join the same channel: a row of his own.
            AlertBoxHive second = r;
            // The suffix gives the copy a key of its own and matches the userId 88 put into its
            // payload. Channel, type and read state stay those of the first request, while its
            // time, one minute ago, makes it the newer of the two. data is changed only now, after
            // the first row has been stored.
            second.id = r.id + QStringLiteral("_88");
            second.createdAt = DateTime(now.addSecs(-60));
            data.insert(QStringLiteral("userId"), 88);
            data.insert(QStringLiteral("requesterNameTh"), QStringLiteral("ปิยะพงษ์ แสงทอง"));
            data.insert(QStringLiteral("requesterNameEn"), QStringLiteral("Piyapong Saengthong"));
            second.data = data;
            box->put(second.id, second);
        }
    }
}

} // namespace

// Starts the client, fills the queue for the signed-in or the signed-out tour, and then lets the
// event loop play it. Returns 2 when a needed option is missing, 1 when the client did not start
// or a picture was not saved, and 0 otherwise.
int main(int argc, char *argv[]) {
    // Qt reads this attribute when the application object is created, so it has to be set before
    // the next line.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ovu_notification_services"));
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption(
        {QStringLiteral("config"), QStringLiteral("The client's configuration."), QStringLiteral("file")});
    parser.addOption(
        {QStringLiteral("devserver"), QStringLiteral("The reference backend."), QStringLiteral("url")});
    parser.addOption(
        {QStringLiteral("out"), QStringLiteral("Folder for the pictures."), QStringLiteral("dir")});
    parser.addOption({QStringLiteral("user"), QStringLiteral("The person to sign in as."),
                      QStringLiteral("id"), QStringLiteral("2")});
    parser.addOption({QStringLiteral("signed-out"), QStringLiteral("Only the sign-in screen.")});
    parser.addOption({QStringLiteral("theme"), QStringLiteral("Draw every screen light or dark."),
                      QStringLiteral("light|dark"), QStringLiteral("light")});
    // Ends the program by itself for --help and for an option it does not know; the lines below
    // run only with a command line that could be parsed.
    parser.process(app);
    // Only the exact word "dark" selects the dark look; any other value, "Dark" included, gives
    // the light one. It is fixed before the client starts, so that no picture mixes the two.
    Appearance::fixForThisRun(parser.value(QStringLiteral("theme")) == QLatin1String("dark"));
    if (!parser.isSet(QStringLiteral("config")) || !parser.isSet(QStringLiteral("out"))) {
        std::fprintf(stderr, "tour: --config and --out are needed\n");
        return 2;
    }
    const QString outDir = parser.value(QStringLiteral("out"));
    // Creates missing parent folders too and accepts a folder that exists. The result is not
    // looked at: a folder that cannot be made shows as a FAILED line for each picture.
    QDir().mkpath(outDir);
    // Fresh data folder for this run, removed with its contents when main returns. It is declared
    // before the client so that it is destroyed after it.
    QTemporaryDir data;
    const bool signedOut = parser.isSet(QStringLiteral("signed-out"));

    client_session::Client client;
    // Stays empty for the signed-out tour. The step that stores the alerts dereferences it without
    // a check, which holds because that step is queued only in the signed-in branch.
    std::optional<qint64> user;
    if (!signedOut)
        user = parser.value(QStringLiteral("user")).toLongLong();
    if (!client.start(AppConfig::load(parser.value(QStringLiteral("config"))),
                      parser.value(QStringLiteral("devserver")), user, data.path())) {
        std::fprintf(stderr, "tour: the client did not start\n");
        return 1;
    }
    QQuickWindow *window = client.window();
    Tour tour(window, outDir);
    if (signedOut) {
        tour.shot(QStringLiteral("01-sign-in"));
    } else {
        // Makes an action that switches to the given page. The index is copied into the inner
        // lambda and the controller is looked up when the step runs, not while the queue is being
        // filled.
        const auto page = [](int index) {
            return [index] { Registry::global().find<HomeController>()->navigationBottomTapped(index); };
        };
        // An empty step only adds time: with the wait of the shot, the home screen gets 3000 ms to
        // load.
        tour.add(1500, [] {});
        tour.shot(QStringLiteral("02-home"));
        tour.add(0, page(HomeController::NewsPage));
        tour.shot(QStringLiteral("03-news"));
        tour.add(0, [] { Registry::global().find<ChannelController>()->setDirectoryTabs(1); });
        tour.shot(QStringLiteral("03-news-internal"));
        tour.add(0, [] { Sheets::global().openCreateChannel(); });
        // The wait lets the sheet open before its controller is used. The form is filled through
        // the controller, and the Escape step below depends on it: only a form with input brings
        // up the question.
        tour.add(800, [] {
            CreateChannelController *create = Registry::global().find<CreateChannelController>();
            create->setNameText(QStringLiteral("ข่าวห้องผ่าตัด"));
            create->setDescText(QStringLiteral("ตารางผ่าตัดและการเตรียมผู้ป่วย"));
            create->chooseType(false);
            create->setHospcode(0, true);
        });
        tour.shot(QStringLiteral("03-create-channel-1"));
        // Escape with a filled form: the sheet asks before it throws the input away.
        tour.add(0, [window] { pressKey(window, Qt::Key_Escape); });
        tour.add(500, [] {});
        tour.shot(QStringLiteral("03-create-channel-discard"));
        // Emits the button's clicked signal, as a tap would. Choosing to cancel keeps the sheet
        // and its input, which the picture of the second page needs.
        tour.add(0, [window] {
            if (QObject *keep = findNamed(window, QStringLiteral("confirmCancel")))
                QMetaObject::invokeMethod(keep, "clicked");
        });
        tour.add(0, [] { Registry::global().find<CreateChannelController>()->onPageChanged(1); });
        tour.add(1500, [] {});
        tour.shot(QStringLiteral("03-create-channel-2"));
        tour.add(0, [] {
            OverlayService::global().closeSheet(
                QUrl(QStringLiteral("qrc:/qt/qml/Ovu/modules/create_channel/views/CreateChannelView.qml")));
        });
        tour.add(0, page(HomeController::AlertPage));
        tour.shot(QStringLiteral("04-alerts"));
        // Stored while the alert page is already open and after its first picture, so the two
        // pictures show the page before and after the rows arrive.
        tour.add(1500, [user] { storeOneAlertOfEachKind(*user); });
        tour.shot(QStringLiteral("04-alerts-rows"));
        tour.add(0, page(HomeController::SettingPage));
        tour.shot(QStringLiteral("05-settings"));
        tour.add(0, page(HomeController::HomePage));
        tour.add(0, [window] {
            if (QObject *popup = findNamed(window, QStringLiteral("profilePopup")))
                QMetaObject::invokeMethod(popup, "open");
        });
        tour.shot(QStringLiteral("06-profile"));
        tour.add(0, [window] {
            if (QObject *popup = findNamed(window, QStringLiteral("profilePopup")))
                QMetaObject::invokeMethod(popup, "close");
        });
        tour.add(0, [] {
            // The second internal channel on the screen, made urgent; the first one muted: rows of
            // each level show.
            NotifierController *notifier = Registry::global().find<NotifierController>();
            const auto &items = notifier->internalChannelPages().items();
            if (!items.isEmpty() && items.at(0)->channelId)
                notifier->setChannelLevel(*items.at(0)->channelId, QStringLiteral("muted"));
            // Opening this channel sets the active channel that the next steps build on. With
            // fewer than two internal channels nothing is opened here, and the first one is still
            // muted.
            if (items.size() > 1 && items.at(1)->channelId) {
                notifier->setChannelLevel(*items.at(1)->channelId, QStringLiteral("urgent"));
                notifier->tapChannel(*items.at(1)->channelId);
            }
        });
        tour.shot(QStringLiteral("07-feed"));
        tour.add(0, [] {
            // A notice whose Markdown names a local file and a picture of a host the client does not
            // know: each is drawn as the placeholder that says why it is not shown.
            NotifierController *notifier = Registry::global().find<NotifierController>();
            // The notice below takes its channel from the open one. With none open it would belong
            // to no feed, so the step does nothing and the picture shows the feed as it is.
            if (!notifier->activeChannelID())
                return;
            NoticeEvent event;
            event.message.id = QStringLiteral("tour-refused-picture");
            event.message.title = QStringLiteral("แผนผังห้องพัก");
            event.message.content =
                QStringLiteral("แผนผังวอร์ด 3 ตามไฟล์แนบ\n\n![แผนผัง](file:///etc/hostname)\n\n"
                               "![ภาพใหญ่](http://127.0.0.1:1/too-big.png)");
            event.message.contentType = QStringLiteral("TEXT");
            event.message.channelId = notifier->activeChannelID();
            event.message.channelTypeId = notifier->activeChannelTypeId();
            event.message.createdAt = DateTime(QDateTime::currentDateTime());
            // Handed to the client's own stream inside this process; the step posts nothing to the
            // backend.
            NoticeStream::global().deliver(event);
        });
        tour.shot(QStringLiteral("07-feed-refused-picture"));
        tour.add(0, [] { Registry::global().find<FeedController>()->setIsShowSearchBox(true); });
        tour.add(0, [window] {
            if (QObject *menu = findNamed(window, QStringLiteral("feedHeaderMenu")))
                QMetaObject::invokeMethod(menu, "open");
        });
        tour.shot(QStringLiteral("08-feed-menu-search"));
        tour.add(0, [window] {
            if (QObject *menu = findNamed(window, QStringLiteral("feedHeaderMenu")))
                QMetaObject::invokeMethod(menu, "close");
            Registry::global().find<FeedController>()->setIsShowSearchBox(false);
            // A channel of the signed-in user's own, so the creator's controls show.
            NotifierController *notifier = Registry::global().find<NotifierController>();
            // Internal channels are searched before public ones, and the return leaves both loops
            // at the first match. If the user has created none, the channel opened earlier stays
            // open and the member steps run on that one.
            const std::optional<qint64> me = SignInController::signedInUserId();
            for (const PagedList<Subscribe> *list : {&NotifierControllerTestAccess::internalList(*notifier),
                                                     &NotifierControllerTestAccess::publicList(*notifier)})
                for (const auto &s : list->items())
                    if (s->creater == me && s->channelId) {
                        notifier->tapChannel(*s->channelId);
                        return;
                    }
        });
        tour.add(1500, [] { Sheets::global().openMembers(); });
        tour.shot(QStringLiteral("09-members"));
        tour.add(0, [] {
            // Null when the members sheet did not open; the step is then skipped rather than
            // ending the tour.
            auto *members = Registry::global().findIfRegistered<FeedGroupMemberController>();
            if (!members)
                return;
            // Picks the first member who is not the signed-in user and stops there, so one
            // question at most is on the screen for the picture. The step after the shot closes it
            // unanswered.
            for (const auto &m : members->memberPages().items())
                if (m->googleUserId != SignInController::signedInUserId()) {
                    members->removeMember(m->toJson().toVariantMap());
                    return;
                }
        });
        tour.shot(QStringLiteral("10-confirm-remove-member"));
        tour.add(0, [] { OverlayService::global().closeTopmost(); });
        tour.add(300, [] { Sheets::global().openInvite(true); });
        tour.add(1500, [] {});
        tour.shot(QStringLiteral("11-invite"));
        // Two sheets are open here: the invitation on top and the member list below it, which
        // stayed open when the removal question was closed. Both have to go before the question
        // about leaving is pictured.
        tour.add(0, [] {
            OverlayService::global().closeTopmost();
            OverlayService::global().closeTopmost();
        });
        tour.add(300, [] { Registry::global().find<FeedController>()->leaveChannel(); });
        tour.shot(QStringLiteral("12-confirm-leave"));
        // Closing the question leaves the user in the channel, which the first broadcasting
        // picture needs as the open one.
        tour.add(0, [] { OverlayService::global().closeTopmost(); });
        // Broadcasting: to the open channel of his own, then with the chooser.
        tour.add(300, [] { Sheets::global().openPushNotify(); });
        tour.add(800, [] {
            if (auto *compose = Registry::global().findIfRegistered<PushNotifyController>())
                compose->setMessageText(
                    QStringLiteral("**ประชุมด่วน** ห้องประชุม 2 เวลา 13.00 น.\n\n- ทุกหอผู้ป่วย"));
        });
        tour.shot(QStringLiteral("13-push-notify-own"));
        tour.add(0, [] {
            // The sheet is closed before the active channel is cleared, so that the next one opens
            // afresh with no channel to start from and has to offer the chooser.
            OverlayService::global().closeSheet(pushNotifyView());
            NotifierControllerTestAccess::setActiveChannelId(*Registry::global().find<NotifierController>(),
                                                             std::nullopt);
        });
        tour.add(500, [] { Sheets::global().openPushNotify(); });
        tour.add(1500, [] {});
        tour.shot(QStringLiteral("13-push-notify-chooser"));
        // Send with nothing chosen and nothing written: the sheet says what is missing.
        tour.add(0, [] {
            if (auto *compose = Registry::global().findIfRegistered<PushNotifyController>())
                compose->send();
        });
        tour.add(300, [] {});
        tour.shot(QStringLiteral("13-push-notify-missing"));
        // A search that finds none of his channels: the chooser's empty state.
        const auto searchChooser = [](const QString &text) {
            // The text is copied into the action because searchChooser itself is gone when the
            // step runs. The search text is set before the refresh, since the reload is meant to
            // use it.
            return [text] {
                if (auto *compose = Registry::global().findIfRegistered<PushNotifyController>()) {
                    compose->setSearchText(text);
                    compose->channelPages().refresh();
                }
            };
        };
        tour.add(0, searchChooser(QStringLiteral("ไม่มีกลุ่มนี้")));
        tour.add(1500, [] {});
        tour.shot(QStringLiteral("13-push-notify-chooser-empty"));
        tour.add(0, searchChooser(QString()));
        tour.add(1500, [] {});
        tour.add(0, [] {
            if (auto *compose = Registry::global().findIfRegistered<PushNotifyController>()) {
                const auto &items = compose->channelPages().items();
                // The list can be empty, and an entry can lack an id; nothing is chosen then, and
                // send() is still called.
                if (!items.isEmpty() && items.first()->channelId)
                    compose->chooseChannel(*items.first()->channelId);
                compose->send();
            }
        });
        tour.add(1200, [] {});
        tour.shot(QStringLiteral("14-confirm-push"));
        tour.add(0, [] { OverlayService::global().closeTopmost(); });
        // The question before it was closed without a yes, so the success dialog is opened
        // directly. That gives its picture without a broadcast going out.
        tour.add(300, [] {
            OverlayService::global().dialog(QStringLiteral("PushNotifySuccessWidget"),
                                            {{QStringLiteral("showClose"), true}});
        });
        tour.add(800, [] {});
        tour.shot(QStringLiteral("15-push-success"));
        tour.add(0, [] {
            OverlayService::global().closeTopmost();
            OverlayService::global().closeSheet(pushNotifyView());
        });
        // Settings with quiet hours on, then the sign-out question (answered no).
        tour.add(300, [] {
            Registry::global().find<HomeController>()->navigationBottomTapped(HomeController::SettingPage);
            if (auto *setting = Registry::global().findIfRegistered<SettingController>())
                setting->setQuietHours(true, QStringLiteral("22:00"), QStringLiteral("06:00"));
        });
        tour.shot(QStringLiteral("16-settings"));
        tour.add(0, [] {
            if (auto *setting = Registry::global().findIfRegistered<SettingController>())
                setting->signOutAfterConfirm();
        });
        tour.add(1200, [] {});
        tour.shot(QStringLiteral("17-confirm-sign-out"));
        // The sign-out question is closed first, which keeps the session for the update steps, and
        // quiet hours are switched off again.
        tour.add(0, [] {
            OverlayService::global().closeTopmost();
            if (auto *setting = Registry::global().findIfRegistered<SettingController>())
                setting->setQuietHours(false, QStringLiteral("22:00"), QStringLiteral("06:00"));
        });
        // An update offered: the dialog while the installer streams in slowly, then the notes.
        const QString devserver = parser.value(QStringLiteral("devserver"));
        // The backend offers @p version; the client's own version withdraws the offer again.
        const auto offerUpdate = [devserver](const QString &version, qint64 build) {
            QNetworkAccessManager network;
            QNetworkRequest request(QUrl(devserver + QStringLiteral("/dev/update")));
            request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
            QNetworkReply *reply = network.post(
                request, QJsonDocument(QJsonObject{{QStringLiteral("version"), version},
                                                   {QStringLiteral("buildNumber"), build},
                                                   {QStringLiteral("installerBytes"), 40 * 1024 * 1024},
                                                   {QStringLiteral("delivery"), QStringLiteral("slow")}})
                             .toJson(QJsonDocument::Compact));
            QEventLoop loop;
            QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
            reply->deleteLater();
        };
        tour.add(300, [offerUpdate] {
            offerUpdate(QStringLiteral("69.0.0"), 18);
            auto *updater = Registry::global().find<UpdaterController>();
            updater->setLauncher([](const QString &) { return true; }); // the tour installs nothing
            updater->startAutoUpdateCheck();
        });
        tour.add(1500, [] { Registry::global().find<UpdaterController>()->pressDownload(); });
        // Together with the wait of the shot, the picture is taken 4000 ms after the download was
        // started. The 40 MiB installer is served slowly so that it is still under way then.
        tour.add(2500, [] {});
        tour.shot(QStringLiteral("18-update-downloading"));
        tour.add(0, [] { Registry::global().find<UpdaterController>()->showReleaseNotes(); });
        tour.shot(QStringLiteral("19-release-notes"));
        tour.add(0, [offerUpdate] {
            // Clears whatever the update steps left open, however many layers there are. The loop
            // ends only if each close lowers the count at once.
            while (OverlayService::global().count() > 0)
                OverlayService::global().closeTopmost();
            // A later tour (the other theme) starts without an update on offer.
            offerUpdate(QStringLiteral(OVU_VERSION), QByteArray(OVU_BUILD_NUMBER).toLongLong());
        });
        // The home screen with a channel open at the window's minimum size, and at 150 %.
        const auto zoom = [window]() {
            // UiZoom is a name known to QML, so it is resolved by evaluating it in the window's
            // own context. The result is null if it does not resolve to such an object, and the
            // callers check for that.
            QQmlExpression expression(qmlContext(window), window, QStringLiteral("UiZoom"));
            return qobject_cast<UiZoom *>(expression.evaluate().value<QObject *>());
        };
        tour.add(0, [window] {
            Registry::global().find<HomeController>()->navigationBottomTapped(HomeController::HomePage);
            window->resize(window->minimumSize());
        });
        tour.add(1000, [] {});
        tour.shot(QStringLiteral("20-home-minimum-size"));
        tour.add(0, [window, zoom] {
            if (UiZoom *z = zoom()) {
                // The room is set before zooming because the loop ends only when percent() reaches
                // 150; a limit below that would keep it running.
                z->setRoom(4000, 4000, 720, 560);
                while (z->percent() < 150)
                    z->zoomIn();
            }
            window->resize(1200, 900);
        });
        tour.add(1500, [] {});
        tour.shot(QStringLiteral("21-home-150-percent"));
        tour.add(0, [zoom] {
            if (UiZoom *z = zoom())
                z->reset();
        });
    }
    // Only starts the timer of the first step; the steps themselves run inside exec() below. The
    // client is stopped after the loop has ended, when no step can use its window any more.
    tour.run();
    const int code = QApplication::exec();
    client.stop();
    return code;
}
