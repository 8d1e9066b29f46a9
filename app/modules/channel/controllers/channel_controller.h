#pragma once

#include "core/controller.h"
#include "core/paged_list_model.h"
#include "data/channel_model.h"

#include <QHash>
#include <QSet>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcoroqmltask.h>

/// @brief The channel directory: every channel the signed-in user can see, public and internal, each
/// list with its own search; and the operations that change what the user follows.
///
/// A row is in one of three states, held in its Channel record: not followed, waiting for the
/// creator's approval (isWaitApprove) and followed (isSubscribed). Following keeps the stored topics
/// list ("topics") in step and restarts the broker connection with it, so the notices of a newly
/// followed channel arrive at once and those of a channel left stop.
class APP_EXPORT ChannelController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the service registry")
    Q_PROPERTY(PagedListModel *publicDirectoryPages READ publicModel CONSTANT)
    Q_PROPERTY(PagedListModel *internalDirectoryPages READ internalModel CONSTANT)
    Q_PROPERTY(int directoryTabs READ directoryTabs WRITE setDirectoryTabs NOTIFY directoryTabsChanged)
    Q_PROPERTY(
        QString publicSearchText READ publicSearchText WRITE setPublicSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QString internalSearchText READ internalSearchText WRITE setInternalSearchText NOTIFY
                   searchTextChanged)
public:
    static constexpr int kPageSize = 10;
    static constexpr int kSearchDebounceMs = 500;

    explicit ChannelController(QObject *parent = nullptr);

    /// Attaches the page-request handlers; the public tab is shown first.
    void onInit() override;
    /// Cancels pending search reloads.
    void onClose() override;

    [[nodiscard]] PagedList<Channel> &publicDirectoryPages() { return *m_public; }
    [[nodiscard]] PagedList<Channel> &internalDirectoryPages() { return *m_internal; }
    /// Both directory lists reload from their first page; with @p loadedOnly only those that hold
    /// a page already (a directory nobody opened stays unasked).
    void reloadDirectory(bool loadedOnly = false);

    /// One page of public (type 1) or internal (type 2) channels, with that list's search text.
    QCoro::Task<PageResult<Channel>> _fetchData1(int pageKey);
    QCoro::Task<PageResult<Channel>> _fetchData2(int pageKey);

    /// The search box of the public (1) or internal (2) list changed: that list alone reloads 500 ms
    /// after the last change.
    Q_INVOKABLE void onSearchBox1();
    Q_INVOKABLE void onSearchBox2();

    /// The follow button of a row: a channel without approval becomes followed, one that needs approval
    /// waits (pressed while waiting, the request goes again); a followed channel sends nothing. Answers
    /// whether the backend took the request.
    QCoro::Task<bool> onPressedNewSubscribePublicGroup(std::shared_ptr<Channel> channel);
    QCoro::Task<bool> onPressedNewSubscribeInternalGroup(std::shared_ptr<Channel> channel);
    /// The rows' button: the channel @p channelId of the public (1) or internal list; the view waits
    /// for the answer (true or false).
    Q_INVOKABLE QCoro::QmlTask followFromDirectory(int channelTypeId, qint64 channelId);

    /// Makes the signed-in user a follower of @p channelId (or, with @p isWaitApprove, asks its creator
    /// to approve); without approval the topic joins the stored topics list once. Answers the
    /// backend's result.
    QCoro::Task<bool> addNewSubscribeChannel(qint64 channelId, QString topic, bool isWaitApprove);
    /// Ends the signed-in user's following of @p channelId; the topic leaves the stored list and the
    /// broker connection restarts. Answers the backend's result.
    QCoro::Task<bool> removeSubscribeChannel(qint64 channelId, QString topic);
    /// Restarts the broker connection with the stored topics list (when somebody is signed in); the
    /// followed lists and the open feed reload once it is back, for notices sent in the gap.
    void refreshNewSubscribeWebSocket();

    [[nodiscard]] int directoryTabs() const { return m_directoryTab; }
    void setDirectoryTabs(int tab);
    [[nodiscard]] QString publicSearchText() const { return m_publicSearch; }
    void setPublicSearchText(const QString &text);
    [[nodiscard]] QString internalSearchText() const { return m_internalSearch; }
    void setInternalSearchText(const QString &text);

Q_SIGNALS:
    void directoryTabsChanged();
    void searchTextChanged();

private:
    QCoro::Task<PageResult<Channel>> fetchPage(qint64 channelTypeId, int pageKey);
    QCoro::Task<bool> follow(PagedList<Channel> &list, qint64 channelTypeId,
                             std::shared_ptr<Channel> channel);

    PagedListModel *publicModel() { return m_public; }
    PagedListModel *internalModel() { return m_internal; }

    PagedList<Channel> *m_public;
    PagedList<Channel> *m_internal;
    int m_directoryTab = 0;
    bool m_brokerWasLost = false;
    QString m_publicSearch;
    QString m_internalSearch;
    // Follows on their way, by channel id: a second press sends nothing.
    QSet<qint64> m_following;
    // What a follow answered, by channel id, numbered in order: a directory page asked for before it
    // (and answered after it) shows the channel as the follow left it, not as it was.
    struct FollowState {
        quint64 seq;
        bool subscribed;
        bool waitingApproval;
    };
    QHash<qint64, FollowState> m_followed;
    quint64 m_followSeq = 0;
};
