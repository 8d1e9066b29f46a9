#pragma once

#include "core/controller.h"
#include "data/alert_box_hive.h"
#include "modules/alert/controllers/alert_list_model.h"

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <functional>

/// @brief The alert inbox: the signed-in user's records of the alert store, filtered by the chosen
/// chip and newest first, and the actions of its rows.
///
/// The inbox is kept in memory: it reads the store once, then applies each record the store reports
/// as one row change (a new alert, an answer, a read mark), so an alert arriving in a burst never
/// re-reads the whole store. Actions name their record by key: after every wait they read that record
/// again and write only their own change, so an alert stored meanwhile is neither lost nor
/// overwritten; a second press on a row whose action runs does nothing.
class APP_EXPORT AlertController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the service registry")
    Q_PROPERTY(AlertListModel *alerts READ alertsModel CONSTANT)
    /// The rows of alerts that show something: what the list draws.
    Q_PROPERTY(ShownAlertsModel *shownAlerts READ shownAlerts CONSTANT)
    Q_PROPERTY(int alertCount READ alertCount NOTIFY alertsChanged)
    Q_PROPERTY(QString choiceChips READ choiceChips WRITE setChoiceChips NOTIFY choiceChipsChanged)
    Q_PROPERTY(QStringList chipOptions READ chipOptions CONSTANT)
public:
    static inline const QString kAll = QStringLiteral("ทั้งหมด");
    static inline const QString kInvitations = QStringLiteral("คำเชิญเข้ากลุ่ม");
    static inline const QString kJoinRequests = QStringLiteral("คำขอเข้ากลุ่ม");

    explicit AlertController(QObject *parent = nullptr);

    /// Reads the store, then follows its changes.
    void onInit() override;
    /// Reads the store again into the list shown (the signed-in user's records that the chip keeps).
    /// Without a signed-in user the list stays as it is.
    Q_INVOKABLE void filterAlert();
    /// Marks every unread record of the store read, of every user.
    Q_INVOKABLE void markAllAsRead();

    /// Declines the invitation @p alertId: read, and "isSubscribed" false in its payload; nothing is
    /// sent to the backend.
    void onPressedDecline(const QString &alertId);
    /// Accepts the invitation @p alertId: follows its channel; answers whether the user now follows it.
    QCoro::Task<bool> onPressedNewSubscribeFromAlert(QString alertId);
    /// The channel creator approves or declines the join request @p alertId: the decision is stored
    /// first (read, accepted or not), then the backend is told.
    QCoro::Task<> onPressedApproveJoin(QString alertId);
    QCoro::Task<> onPressedDeclineApproveJoin(QString alertId);

    /// The rows' buttons and taps, as the screen runs them (marking all read first, the success
    /// snackbar, the reloads).
    Q_INVOKABLE QCoro::QmlTask pressJoin(const QString &alertId);
    Q_INVOKABLE void pressDecline(const QString &alertId);
    Q_INVOKABLE QCoro::QmlTask pressApproveJoin(const QString &alertId);
    Q_INVOKABLE QCoro::QmlTask pressDeclineApproveJoin(const QString &alertId);
    /// A tap on the row @p alertId: opens its channel when the row kind allows it.
    Q_INVOKABLE void tapAlert(const QString &alertId);

    [[nodiscard]] AlertListModel &alertList() { return *m_alerts; }
    [[nodiscard]] QList<AlertBoxHive> alerts() const;
    [[nodiscard]] int alertCount() const { return m_alerts->rowCount(); }
    [[nodiscard]] QString choiceChips() const { return m_choiceChips; }
    /// Chooses the chip @p label (anything else is ignored) and filters the list again.
    void setChoiceChips(const QString &label);
    [[nodiscard]] static QStringList chipOptions() { return {kAll, kInvitations, kJoinRequests}; }
    /// How a row shows the followed-channel page before it opens a channel there (the home shell,
    /// which owns the pages, sets it).
    void setShowFollowedPage(std::function<void()> show) { m_showFollowedPage = std::move(show); }

Q_SIGNALS:
    void alertsChanged();
    void choiceChipsChanged();

private:
    AlertListModel *alertsModel() { return m_alerts; }
    ShownAlertsModel *shownAlerts() { return m_shown; }
    [[nodiscard]] bool keeps(const AlertBoxHive &record) const;
    /// Shows the records in memory that the chip keeps.
    void refilter();
    void onStored(const AlertBoxHive &record);
    QCoro::Task<> answerJoinRequest(QString alertId, bool approve);
    /// A row's approve or decline button: acts once, while the request is not decided.
    QCoro::Task<> answerFromRow(QString alertId, bool approve);
    QCoro::Task<bool> join(QString alertId);
    void showFollowedPage() const;
    /// Opens channel @p channelId of type @p channelTypeId on the followed-channel page.
    void openChannel(qint64 channelId, qint64 channelTypeId) const;

    AlertListModel *m_alerts;
    ShownAlertsModel *m_shown;
    QString m_choiceChips = kAll;
    std::optional<qint64> m_userId;      // whose records are in memory
    QHash<QString, AlertBoxHive> m_mine; // every record of that user, by key
    std::function<void()> m_showFollowedPage;
};
