#pragma once

#include "core/controller.h"

#include "core/paged_list_model.h"
#include "data/message_model.h"
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcoroqmltask.h>

/// @brief The notices of the open channel (newest first, pages of 100), its search, the group token,
/// closing the channel and leaving it. Which channel is open is the followed-channel controller's.
class APP_EXPORT FeedController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the service registry")
    /// A close or leave of the open channel is being asked or sent (its menu stays for it).
    Q_PROPERTY(bool isAdministering READ isAdministering NOTIFY isAdministeringChanged)
    // Final: the rows' bindings that read them compile to native code.
    Q_PROPERTY(PagedListModel *messagePages READ messagePagesModel CONSTANT FINAL)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(bool isShowSearchBox READ isShowSearchBox WRITE setIsShowSearchBox NOTIFY
                   isShowSearchBoxChanged FINAL)
    Q_PROPERTY(int totalUserMemberChannel READ totalUserMemberChannel WRITE setTotalUserMemberChannel NOTIFY
                   totalUserMemberChannelChanged)
public:
    static constexpr int kPageSize = 100;
    static constexpr int kSearchDebounceMs = 500;

    explicit FeedController(QObject *parent = nullptr);

    /// Attaches the page-request handler.
    void onInit() override;
    /// Reports the open channel read up to its newest notice and leaves it.
    void onClose() override;

    [[nodiscard]] PagedList<Message> &messagePages() { return *m_messagePages; }

    /// Loads one page of the open channel's notices; with no open channel the list keeps waiting.
    QCoro::Task<PageResult<Message>> _fetchPage(int pageKey);
    /// A channel was opened: the list reloads from its first page and the view jumps to the top.
    QCoro::Task<> refreshFeedWhenTapChannelToRead();
    /// Leaves the open channel: it is reported read up to its newest notice (not waited for), no
    /// channel is active any more, and both followed lists redraw.
    Q_INVOKABLE void feedViewGetBack();
    /// The search box changed: the list reloads 500 ms after the last change.
    Q_INVOKABLE void onSearchBox();
    /// The search row's clear button: hides the row, empties the text, reloads.
    Q_INVOKABLE void clearSearch();
    /// Puts the open channel's group token on the clipboard (never in the log); one copy at a time.
    QCoro::Task<> copyGroupToken();
    /// The header menu's "copy token" item.
    Q_INVOKABLE void copyGroupTokenFromView() { copyGroupToken(); }
    /// Copies the open channel's link ("ovu-notification://channel/<id>?type=<type>"), which opens
    /// it in the client of whoever follows it and clicks the link.
    Q_INVOKABLE void copyChannelLink();
    /// The creator closes the open channel on the backend; when it is closed the feed leaves it
    /// without a read report (the channel is gone). A refused close (the error dialog has said so)
    /// leaves everything as it was. Answers whether it was closed.
    QCoro::Task<bool> romoveChannelGroup();
    /// The menu's "close the channel" (creator only): asks, closes it, reloads the directory and the
    /// followed lists.
    /// Answers whether the channel was closed (false: not confirmed, refused, or busy).
    QCoro::Task<bool> disableChannel();
    [[nodiscard]] bool isAdministering() const { return m_isAdministering; }
    Q_INVOKABLE QCoro::QmlTask pressDisableChannel() { return disableChannel(); }
    /// The menu's "stop following": asks, leaves the channel, drops its row and one from its total,
    /// reloads the directory. No read report goes out for a channel the user left.
    /// Answers whether the user left the channel (false: not confirmed, refused, or busy).
    QCoro::Task<bool> leaveChannel();
    Q_INVOKABLE QCoro::QmlTask pressLeaveChannel() { return leaveChannel(); }

    [[nodiscard]] QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    [[nodiscard]] bool isShowSearchBox() const { return m_isShowSearchBox; }
    void setIsShowSearchBox(bool show);
    [[nodiscard]] int totalUserMemberChannel() const { return m_totalUserMemberChannel; }
    void setTotalUserMemberChannel(int total);
    [[nodiscard]] bool isCopyingToken() const { return m_isCopyingToken; }

Q_SIGNALS:
    void isAdministeringChanged();
    void searchTextChanged();
    void isShowSearchBoxChanged();
    void totalUserMemberChannelChanged();
    /// The view jumps its list to the top, without animation.
    void scrollToTop();

private:
    /// Leaves @p channelId when it is still the open channel, without a read report.
    void leaveWithoutReport(qint64 channelId);
    PagedListModel *messagePagesModel() { return m_messagePages; }

    PagedList<Message> *m_messagePages;
    QString m_searchText;
    bool m_isShowSearchBox = false;
    int m_totalUserMemberChannel = 0;
    bool m_isCopyingToken = false;
    bool m_isAdministering = false; // a close or leave is being asked or sent
    void setAdministering(bool administering);
};
