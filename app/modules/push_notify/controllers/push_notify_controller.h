#pragma once

#include "core/controller.h"
#include "core/paged_list_model.h"
#include "core/record_fields.h"
#include "data/channel_push_notify_model.h"

#include <QDateTime>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcoroqmltask.h>
#include <qcoro/qcorotask.h>

class PushNotifyProvider;

/// @brief The compose sheet of a notice: the target channel (the open channel when the user created
/// it, otherwise one chosen from the channels he may post to), the text, and sending it after the
/// user confirmed.
///
/// One controller lives for one sheet: it starts with an empty text. The text to send is taken when
/// the send starts; while it is on its way the confirmation cannot be dismissed, and the sheet waits
/// for it before the controller goes.
class APP_EXPORT PushNotifyController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the service registry")
    Q_PROPERTY(QString messageText READ messageText WRITE setMessageText NOTIFY messageTextChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QVariant channelId READ channelIdValue NOTIFY channelChanged)
    Q_PROPERTY(QVariant channelTypeId READ channelTypeIdValue NOTIFY channelChanged)
    Q_PROPERTY(QString channelName READ channelName NOTIFY channelChanged)
    Q_PROPERTY(bool isPreset READ isPreset CONSTANT)
    Q_PROPERTY(bool isSending READ isSending NOTIFY isSendingChanged)
    /// Why send did nothing, in Thai, shown under the chooser or the text box (empty: nothing wrong).
    Q_PROPERTY(QString channelError READ channelError NOTIFY problemsChanged)
    Q_PROPERTY(QString textError READ textError NOTIFY problemsChanged)
    Q_PROPERTY(PagedListModel *channelPages READ channelPagesModel CONSTANT)
public:
    explicit PushNotifyController(QObject *parent = nullptr);

    /// One page (from 1) of the channels the user may post to, with @p search; nothing on failure.
    QCoro::Task<std::optional<QList<ChannelPushNotify>>> fechTokens(int page, QString search);
    /// The chooser's pages of 20: the next one after every full page.
    QCoro::Task<PageResult<ChannelPushNotify>> _fetchPage(int pageKey);
    /// The chooser's search changed: it starts again at page 1, 500 ms after the last change.
    Q_INVOKABLE void onSearchBox();
    /// Chooses the chooser's channel @p channelId.
    Q_INVOKABLE void chooseChannel(qint64 channelId);

    /// Posts the text as it is now to @p channelId; then an open feed reloads. Answers whether the
    /// backend took it (201).
    QCoro::Task<bool> onPressedPushNotifyButton(qint64 channelId);
    /// The confirmation's confirm button: posts to the chosen channel (answers true or false); the
    /// sheet is busy sending meanwhile.
    Q_INVOKABLE QCoro::QmlTask confirmSend() { return sendToChosen(); }
    QCoro::Task<bool> sendToChosen();
    /// The send button: asks, posts, tells the outcome, and closes the sheet as the user chooses.
    Q_INVOKABLE QCoro::QmlTask pressSend() { return send(); }
    QCoro::Task<> send();

    [[nodiscard]] QString messageText() const { return m_messageText; }
    [[nodiscard]] QString channelError() const { return m_channelError; }
    [[nodiscard]] QString textError() const { return m_textError; }
    void setMessageText(const QString &text);
    [[nodiscard]] QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    [[nodiscard]] std::optional<qint64> channelId() const { return m_channelId; }
    [[nodiscard]] std::optional<qint64> channelTypeId() const { return m_channelTypeId; }
    [[nodiscard]] QString channelName() const { return m_channelName; }
    [[nodiscard]] bool isPreset() const { return m_isPreset; }
    [[nodiscard]] bool isSending() const { return m_isSending; }
    [[nodiscard]] PagedList<ChannelPushNotify> &channelPages() { return *m_channelPages; }

    static constexpr int kSearchDebounceMs = 500;
    /// How long a notice whose sending got no answer in time is looked for (a slow backend may store
    /// it late); the send button waits meanwhile.
    static constexpr int kLookForMs = 60000;
    static constexpr int kLookAgainMs = 3000;
    /// Shortens the look for tests.
    void setLookForMs(int ms) { m_lookForMs = ms; }

Q_SIGNALS:
    void messageTextChanged();
    void problemsChanged();
    void searchTextChanged();
    void channelChanged();
    void isSendingChanged();
    /// The sheet is done ("view": the user opens the channel posted to; "close").
    void finished(const QString &how);

private:
    /// The open channel is the target when the signed-in user created it (read once, when made).
    void presetOpenChannel();
    [[nodiscard]] PushNotifyProvider *provider() const;
    void setSending(bool sending);
    /// Keeps the text as the draft of the chosen channel (or of none).
    void keepDraft();
    /// Whether @p channelId's newest notices hold @p text from @p sender, posted since @p since
    /// (nothing: they could not be read).
    static QCoro::Task<std::optional<bool>> findSentNotice(qint64 channelId, qint64 sender, QString text,
                                                           QDateTime since);
    /// Looks for a notice whose sending got no answer in time until it is found (in the channel's
    /// newest notices, looked at every kLookAgainMs, or arriving on the broker as the user's own) or
    /// @p forMs have passed: true found, false not found, nothing when it could never be looked at.
    static QCoro::Task<std::optional<bool>> lookForSentNotice(qint64 channelId, qint64 sender, QString text,
                                                              QDateTime since, int forMs);
    [[nodiscard]] QVariant channelIdValue() const;
    [[nodiscard]] QVariant channelTypeIdValue() const;
    PagedListModel *channelPagesModel() { return m_channelPages; }

    QString m_messageText;
    int m_lookForMs = kLookForMs;
    QString m_channelError;
    QString m_textError;
    QString m_searchText;
    std::optional<qint64> m_channelId;
    std::optional<qint64> m_channelTypeId;
    QString m_channelName;
    bool m_isPreset = false;
    bool m_isSending = false;
    PagedList<ChannelPushNotify> *m_channelPages;
};
