#pragma once

#include "core/controller.h"

#include "core/paged_list_model.h"
#include "core/sectioned_list_model.h"
#include "data/message_model.h"
#include "data/subscribe_model.h"
#include <QtQml/qqmlregistration.h>

#include <QHash>
#include <QPointF>
#include <QPointer>
#include <QTimer>

#include <optional>

class NotifierProvider;

/// @brief The followed channels of the signed-in user, their unread state, and the open channel.
///
/// Two paged lists of shared Subscribe records (public and internal), each with the total the
/// backend reports and an expand state; the search text both lists send; and the active channel,
/// whose feed is open. Incoming notices raise a channel's unread count unless it is open; opening a
/// channel clears it; leaving a channel tells the backend how far the user has read.
///
/// It is the one owner of the followed rows and of the open channel: other modules read them and ask
/// for changes through the purpose-named operations below (apply a notice, a follower count, a channel
/// left or lost, close the open channel, set a level), never by writing a row or a field themselves.
class APP_EXPORT NotifierController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the service registry")
    // Final: the rows' bindings that read them compile to native code.
    Q_PROPERTY(QVariant activeChannelID READ activeChannelIDValue NOTIFY activeChannelChanged FINAL)
    Q_PROPERTY(QString activeChannelName READ activeChannelNameValue NOTIFY activeChannelChanged FINAL)
    Q_PROPERTY(int activeChannelTypeId READ activeChannelTypeIdValue NOTIFY activeChannelChanged FINAL)
    Q_PROPERTY(PagedListModel *publicChannelPages READ publicChannelPagesModel CONSTANT)
    Q_PROPERTY(PagedListModel *internalChannelPages READ internalChannelPagesModel CONSTANT)
    /// Both lists as one, for one list view: the internal section, then the public one.
    Q_PROPERTY(SectionedListModel *followedSections READ followedSections CONSTANT FINAL)
    Q_PROPERTY(QVariant itemNotifierActive READ itemNotifierActiveValue NOTIFY itemNotifierActiveChanged)
    Q_PROPERTY(QVariant totalCountPublicChannel READ totalCountPublicValue NOTIFY totalsChanged)
    Q_PROPERTY(QVariant totalCountInternalChannel READ totalCountInternalValue NOTIFY totalsChanged)
    Q_PROPERTY(bool publicSectionExpanded READ publicSectionExpanded WRITE setPublicSectionExpanded NOTIFY
                   expandedChanged)
    Q_PROPERTY(bool internalSectionExpanded READ internalSectionExpanded WRITE setInternalSectionExpanded
                   NOTIFY expandedChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    /// Changes whenever a channel's level changes: bindings that show levels read it to follow them.
    Q_PROPERTY(int levelRevision READ levelRevision NOTIFY channelLevelsChanged FINAL)
public:
    static constexpr int kPageSize = 10;
    static constexpr int kSearchDebounceMs = 500;

    explicit NotifierController(QObject *parent = nullptr);
    ~NotifierController() override;

    /// Attaches the page-request handlers; both sections start expanded.
    void onInit() override;
    /// Cancels a pending search reload.
    void onClose() override;

    [[nodiscard]] std::optional<qint64> activeChannelID() const { return m_activeChannelID; }
    [[nodiscard]] std::optional<qint64> activeChannelTypeId() const { return m_activeChannelTypeId; }
    [[nodiscard]] std::optional<QString> activeChannelName() const { return m_activeChannelName; }
    [[nodiscard]] std::optional<QString> activeChannelTopic() const { return m_activeChannelTopic; }
    [[nodiscard]] std::optional<QString> activeLastReadMessageId() const { return m_activeLastReadMessageId; }

    /// Loads one page of followed public (type 1) or internal channels for page key @p pageKey.
    QCoro::Task<PageResult<Subscribe>> _fetchPagePublicChannel(int pageKey);
    QCoro::Task<PageResult<Subscribe>> _fetchPageInternalChannel(int pageKey);

    /// Opens a channel: the channel being left is reported read up to its newest notice, then the
    /// item becomes the active one, its unread count is cleared, its toasts go, and the feed reloads.
    QCoro::Task<> onTapNotifierChannel(std::shared_ptr<Subscribe> item, int index);
    /// The rows' tap: opens the followed channel @p channelId (whichever list and place it has now).
    Q_INVOKABLE void tapChannel(qint64 channelId);
    /// The user left the feed: an open still waiting for the channel being left to be settled is
    /// dropped.
    void cancelPendingOpen();
    /// No channel is open any more (the feed was left or closed); no read report goes out from here.
    /// The rows that mark the open channel are told.
    void closeOpenChannel();
    /// The user left channel @p channelId of type @p channelTypeId: its row goes from that list, the
    /// list's total drops by one, and the channel closes if it is the open one (a pending open is
    /// dropped then, as when the user leaves the feed).
    void forgetChannel(qint64 channelId, std::optional<qint64> channelTypeId);
    /// The user no longer belongs to channel @p channelId (removed by its creator, or the channel went):
    /// it closes if it is the open one, with no read report, and the followed list of its type reloads
    /// (both lists without a known type). An open the user asked for meanwhile stays.
    void loseChannel(std::optional<qint64> channelId, std::optional<qint64> channelTypeId);
    /// The broker told channel @p channelId's follower count: its row and the open channel show it.
    void applySubscriberCount(qint64 channelId, qint64 count);
    /// Opens the channel @p channelId of the type's list when that list holds it; otherwise reloads
    /// the list (the active channel stays).
    Q_INVOKABLE void setActiveChannelID(qint64 channelId, qint64 channelTypeId);
    /// A link names channel @p channelId of type @p channelTypeId: it opens when the user follows it
    /// (the list of its type is paged through as far as kLinkPages pages, without a search), and a
    /// snackbar says so when he does not.
    QCoro::Task<> openLinkedChannel(qint64 channelId, qint64 channelTypeId);
    static constexpr int kLinkPages = 50;
    /// Opens the next channel, in screen order after the open one, that has unread notices; answers
    /// whether there was one.
    Q_INVOKABLE bool openNextUnreadChannel();
    /// How loud channel @p channelId is: "all", "muted" or "urgent".
    Q_INVOKABLE QString channelLevel(qint64 channelId) const;
    /// Sets it (one of those words); answers whether it was stored. A muted channel's count leaves
    /// the tray's total and the next-unread key passes it by.
    Q_INVOKABLE bool setChannelLevel(qint64 channelId, const QString &level);
    [[nodiscard]] int levelRevision() const { return m_levelRevision; }

    /// Tells the backend that the active channel is read up to @p message and clears the entry's
    /// unread state at once (whatever the backend answers; its answer changes nothing, so a newer
    /// notice that came meanwhile keeps its count and preview).
    QCoro::Task<> resetUnreadMessage(Message message);

    /// Applies an incoming notice to its channel's entry: one more unread notice unless the channel is
    /// open, the latest notice's id, text and time, and the list re-sorted newest first. Answers the
    /// entry's unread count; nothing when the channel is not in a loaded list (that list reloads).
    QCoro::Task<std::optional<qint64>> updateUnreadCount(Message message);
    /// The same, at once: what a received notice does to the followed lists.
    std::optional<qint64> applyNotice(const Message &message);

    /// The broker connection is being restarted on purpose (new topics): once it is back, both lists
    /// and the open feed reload, as after a lost connection, for the notices sent in the gap.
    void reloadWhenBrokerConnects();
    /// Reloads the followed list of @p channelTypeId (both without one). While the broker connection
    /// restarts with new topics this is the reload that follows its return (one reload that also
    /// covers notices sent meanwhile), or kRestartWaitMs from now if it does not come back.
    void reloadFollowed(std::optional<qint64> channelTypeId = std::nullopt);
    static constexpr int kRestartWaitMs = 5000;

    /// The search box changed: both lists reload 500 ms after the last change.
    Q_INVOKABLE void onSearchBox();
    /// Pull to refresh: the internal list, then the public list, reload from page 1.
    Q_INVOKABLE void refreshBoth();
    /// Both lists and the open channel's feed reload, for what may have changed while nobody looked.
    void reloadListsAndFeed();

    /// Whether the feed row of message @p messageId shows the unread marker: its id sorts (as text)
    /// after the open channel's last read notice.
    [[nodiscard]] bool isToShowNewMessageWidget(const std::optional<QString> &messageId) const;
    Q_INVOKABLE bool isToShowNewMessageWidget(const QString &messageId) const;

    /// The followed lists, to read (the views page them through their models).
    [[nodiscard]] const PagedList<Subscribe> &publicChannelPages() const { return *m_publicChannelPages; }
    [[nodiscard]] const PagedList<Subscribe> &internalChannelPages() const { return *m_internalChannelPages; }
    /// The public list for type 1, the internal list for any other value.
    [[nodiscard]] const PagedList<Subscribe> &pagesFor(std::optional<qint64> channelTypeId) const;

    /// The open channel's row as it was opened.
    [[nodiscard]] std::shared_ptr<const Subscribe> itemNotifierActive() const { return m_itemNotifierActive; }

    [[nodiscard]] std::optional<qint64> totalCountPublicChannel() const { return m_totalPublic; }
    [[nodiscard]] std::optional<qint64> totalCountInternalChannel() const { return m_totalInternal; }

    [[nodiscard]] bool publicSectionExpanded() const { return m_publicExpanded; }
    [[nodiscard]] bool internalSectionExpanded() const { return m_internalExpanded; }
    void setPublicSectionExpanded(bool expanded);
    void setInternalSectionExpanded(bool expanded);

    [[nodiscard]] QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);

    /// The followed channel @p channelId from either list (null when neither shows it).
    [[nodiscard]] std::shared_ptr<const Subscribe> followedChannel(qint64 channelId) const;

    /// The notice being written for channel @p channelId (0: none chosen yet), kept while the user is
    /// signed in until it is sent or emptied: closing the compose sheet loses nothing.
    [[nodiscard]] QString broadcastDraft(qint64 channelId) const { return m_drafts.value(channelId); }
    void keepBroadcastDraft(qint64 channelId, const QString &text);

    /// The pointer is over the followed list (@p over) or left it. While it is there, a notice changes
    /// its row's count and preview in place but moves no row, so a click lands on the row the user
    /// aimed at; the order catches up when the pointer leaves or rests for kStillMs.
    Q_INVOKABLE void setPointerOverList(bool over);
    /// The pointer is at @p scenePosition over the followed list: when it moved, the rest that lets
    /// the order catch up starts again. The view also reports the pointer where it stands whenever
    /// rows change under it, which is no movement.
    Q_INVOKABLE void pointerMovedOverList(QPointF scenePosition);
    [[nodiscard]] bool orderHeld() const { return m_pointerOverList && !m_pointerStill; }
    static constexpr int kStillMs = 3000;

    /// The open channel's feed, as the feed's controller hands it over (null while there is none):
    /// leaving a channel reports the newest notice of this list as read.
    void setFeedPages(PagedList<Message> *pages) { m_feedPages = pages; }

Q_SIGNALS:
    void channelLevelsChanged();
    void activeChannelChanged();
    void itemNotifierActiveChanged();
    /// A channel was opened: its feed loads from the first page.
    void channelOpened();
    /// The broker connection came back: the open feed loads again, in case notices were missed.
    void feedReloadNeeded();
    void totalsChanged();
    void expandedChanged();
    void searchTextChanged();

private:
    // Tests lay rows and open channels out as a backend answer or a tap would.
    friend struct NotifierControllerTestAccess;

    [[nodiscard]] PagedList<Subscribe> &pagesFor(std::optional<qint64> channelTypeId);
    /// Sets the open channel's id (none: no channel is open).
    void updateActiveChannelID(std::optional<qint64> channelId);
    /// The "total" of the latest page answer of that type (1 public, otherwise internal).
    void setTotalCount(qint64 channelTypeId, std::optional<qint64> total);
    [[nodiscard]] std::shared_ptr<Subscribe> findFollowed(std::optional<qint64> channelId) const;

    int m_levelRevision = 0;
    QCoro::Task<PageResult<Subscribe>> fetchPage(qint64 channelTypeId, int pageKey);
    static std::shared_ptr<Subscribe> findEntry(const PagedList<Subscribe> &list,
                                                std::optional<qint64> channelId);
    /// Reloads both lists and the open feed after the broker connection came back.
    void reloadAfterReconnect();
    void showUnreadInTray();
    /// Moves the rows of both lists into their order (newest notice first), one move per row out of
    /// place, after the order was held.
    void applyHeldOrder();
    /// Clears the open channel's badge after a reload brought the backend's count (the user is
    /// reading it; the read report goes when he leaves).
    void clearOpenChannelBadge(PagedList<Subscribe> &list);
    /// The open channel's header shows the follower count of a reloaded row (a count sent while the
    /// broker connection was down never came).
    void takeOpenChannelCount(const PagedList<Subscribe> &list);

    [[nodiscard]] QVariant activeChannelIDValue() const;
    [[nodiscard]] QString activeChannelNameValue() const { return m_activeChannelName.value_or(QString()); }
    [[nodiscard]] int activeChannelTypeIdValue() const { return int(m_activeChannelTypeId.value_or(0)); }
    [[nodiscard]] QVariant itemNotifierActiveValue() const;
    [[nodiscard]] QVariant totalCountPublicValue() const;
    [[nodiscard]] QVariant totalCountInternalValue() const;
    PagedListModel *publicChannelPagesModel() { return m_publicChannelPages; }
    PagedListModel *internalChannelPagesModel() { return m_internalChannelPages; }
    SectionedListModel *followedSections() { return m_sections; }
    /// The sections of the one list open and close as the expand states say.
    void showExpandedState();

    std::optional<qint64> m_activeChannelID;
    std::optional<qint64> m_activeChannelTypeId;
    std::optional<QString> m_activeChannelName;
    std::optional<QString> m_activeChannelTopic;
    std::optional<QString> m_activeLastReadMessageId;
    std::shared_ptr<Subscribe> m_itemNotifierActive;
    std::shared_ptr<Subscribe> m_openTarget; // the channel last asked to open
    bool m_opening = false;                  // an open waits for the channel being left
    QPointer<PagedList<Message>> m_feedPages;
    PagedList<Subscribe> *m_publicChannelPages;
    PagedList<Subscribe> *m_internalChannelPages;
    SectionedListModel *m_sections;
    std::optional<qint64> m_totalPublic;
    std::optional<qint64> m_totalInternal;
    bool m_publicExpanded = true;
    bool m_internalExpanded = true;
    QString m_searchText;
    bool m_brokerWasLost = false;
    bool m_fetchedUnsubscribed = false; // a page was asked for while the topics were not subscribed
    // While a search filters the lists: the unread count of every followed channel, so that the
    // tray's total counts what is followed, not what the search shows (empty without a search).
    QHash<qint64, qint64> m_unreadByChannel;
    QHash<qint64, QString> m_drafts;
    bool m_restartPending = false; // the broker restarts with new topics: its return reloads the lists
    QTimer *m_restartWait;
    bool m_pointerOverList = false;
    bool m_pointerStill = false;
    std::optional<QPointF> m_pointerAt;
    bool m_orderPending = false;
    QTimer *m_stillness;
};
