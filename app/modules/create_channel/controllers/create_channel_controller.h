#pragma once

#include "core/controller.h"
#include "core/paged_list_model.h"
#include "data/channel_model.h"
#include "data/google_user_model.h"
#include "data/hospcode_model.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcoroqmltask.h>

#include <optional>

/// @brief The channel-creation sheet (two steps: the channel form, then the users to invite) and the
/// feed's invite sheet, which uses the second step to invite users into the open channel.
///
/// Each sheet gets a fresh controller that lives as long as the sheet. Creating a channel makes the
/// creator a follower of it before the lists reload, so the creator's own channel never shows as one
/// to follow. Facility choices keep the order in which they were made.
class APP_EXPORT CreateChannelController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the service registry")
    Q_PROPERTY(bool isCreatingChannel READ isCreatingChannel NOTIFY modeChanged)
    Q_PROPERTY(bool isCreating READ isCreating NOTIFY isCreatingChanged)
    /// A request of the sheet is on its way (the channel being made and followed, or the invitations
    /// sent): the sheet stays until it is answered.
    Q_PROPERTY(bool isWorking READ isWorking NOTIFY isWorkingChanged)
    /// Something typed or chosen that closing the sheet would lose.
    Q_PROPERTY(bool hasUnsavedInput READ hasUnsavedInput NOTIFY inputChanged)
    Q_PROPERTY(QString channelName READ channelName WRITE setChannelName NOTIFY formChanged)
    Q_PROPERTY(QString nameText READ nameText WRITE setNameText NOTIFY formChanged)
    Q_PROPERTY(QString descText READ descText WRITE setDescText NOTIFY formChanged)
    Q_PROPERTY(QString inviteSearchText READ inviteSearchText WRITE setInviteSearchText NOTIFY formChanged)
    Q_PROPERTY(int activeStep READ activeStep WRITE setActiveStep NOTIFY activeStepChanged)
    Q_PROPERTY(bool checkboxPublicChannelValue READ checkboxPublicChannelValue NOTIFY formChanged)
    Q_PROPERTY(bool checkboxInternalChannelValue READ checkboxInternalChannelValue NOTIFY formChanged)
    Q_PROPERTY(bool checkboxReqAprvJoinValue READ checkboxReqAprvJoinValue WRITE setCheckboxReqAprvJoinValue
                   NOTIFY formChanged)
    Q_PROPERTY(bool isValidChannelName READ isValidChannelName NOTIFY formChanged)
    Q_PROPERTY(bool isValidChannelDesc READ isValidChannelDesc NOTIFY formChanged)
    Q_PROPERTY(bool isValidChannelType READ isValidChannelType NOTIFY formChanged)
    Q_PROPERTY(bool isValidSelectedHospcode READ isValidSelectedHospcode NOTIFY formChanged)
    Q_PROPERTY(int countSelectedHospcode READ countSelectedHospcode NOTIFY selectionChanged)
    Q_PROPERTY(QVariant hospitalList READ hospitalListValue NOTIFY hospitalListChanged)
    Q_PROPERTY(bool hospitalListFailed READ hospitalListFailed NOTIFY hospitalListChanged)
    Q_PROPERTY(QVariantList selectedUsers READ selectedUsersValue NOTIFY selectionChanged)
    Q_PROPERTY(PagedListModel *invitePages READ invitePagesModel CONSTANT)
public:
    static constexpr int kPageSize = 10;
    static constexpr int kSearchDebounceMs = 500;

    explicit CreateChannelController(QObject *parent = nullptr);

    /// Takes the facility filter from the signed-in user, attaches the user list and loads the
    /// creator's facilities.
    void onInit() override;
    /// Cancels a pending search reload.
    void onClose() override;

    /// Invite mode: the users listed and invited are those of @p channelId (the channel open when the
    /// sheet opened).
    void setInviteMode(qint64 channelId);

    /// The creator's facilities (the first page of at most ten).
    QCoro::Task<> _fetchHospcodePage();
    Q_INVOKABLE void retryHospitals() { _fetchHospcodePage(); }
    /// One page of users who can be invited.
    QCoro::Task<PageResult<GoogleUser>> _fetchPage(int pageKey);
    /// The search box of the user list changed: it reloads 500 ms after the last change.
    Q_INVOKABLE void onSearchBox();

    /// Checks the form and shows the result in the validity flags.
    Q_INVOKABLE bool validForm();
    /// Shows step @p index + 1.
    Q_INVOKABLE void onPageChanged(int index);
    /// The sheet's main button: step 1 goes on to step 2 after the check; step 2 creates the channel,
    /// follows it and asks the sheet to close.
    QCoro::Task<> onPressedNextButton();
    Q_INVOKABLE QCoro::QmlTask pressNext() { return onPressedNextButton(); }
    /// Creates the channel from the form; nothing when the form is not valid or the backend refused.
    /// Without an answer in time the channel lists tell whether it was made (the user is told what is
    /// known); a channel found there is the one created.
    QCoro::Task<std::optional<Channel>> onPressedCreateChannelButton();
    /// Makes the creator a follower of the created @p channel.
    QCoro::Task<> onPressedNewSubscribe(Channel channel);
    /// Invites the chosen users into the channel of invite mode; answers whether the backend took it.
    QCoro::Task<bool> onPressedInviteNewUser();
    Q_INVOKABLE QCoro::QmlTask pressInvite() { return onPressedInviteNewUser(); }

    /// Chooses the public (true) or the internal type.
    Q_INVOKABLE void chooseType(bool isPublic);
    /// Whether facility @p index is chosen (true, false, or undefined without an entry).
    Q_INVOKABLE QVariant hospcodeEntry(int index) const;
    /// Sets facility @p index's entry; the first time an index is set fixes its place in the order.
    Q_INVOKABLE void setHospcode(int index, bool chosen);
    /// A tap on a facility: flips its entry, @p absentCounts standing for a position without one.
    Q_INVOKABLE void toggleHospcode(int index, bool absentCounts);
    /// The facility filter built a row while no facility has an entry: that row counts as chosen.
    Q_INVOKABLE void filterRowShown(int index);
    /// The facility filter closed: the chosen facilities' codes become the user list's filter.
    Q_INVOKABLE void applyHospcodeFilter();
    [[nodiscard]] Q_INVOKABLE bool isUserSelected(qint64 googleUserId) const;
    /// Sets a user's choice from the row @p user (a map of the user's fields).
    Q_INVOKABLE void setUserSelected(const QVariantMap &user, bool chosen);
    /// Removes a chosen user (the close button of its chip).
    Q_INVOKABLE void removeSelectedUser(qint64 googleUserId);

    [[nodiscard]] bool isCreatingChannel() const { return m_isCreatingChannel; }
    [[nodiscard]] bool isCreating() const { return m_isCreating; }
    [[nodiscard]] bool isWorking() const { return m_working > 0; }
    [[nodiscard]] bool hasUnsavedInput() const;
    /// Whether the last invitations went out (the invite sheet's result, also when it closed first).
    [[nodiscard]] bool hasInvited() const { return m_invited; }
    [[nodiscard]] QString channelName() const { return m_channelName; }
    void setChannelName(const QString &name);
    [[nodiscard]] QString nameText() const { return m_nameText; }
    void setNameText(const QString &text);
    [[nodiscard]] QString descText() const { return m_descText; }
    void setDescText(const QString &text);
    [[nodiscard]] QString inviteSearchText() const { return m_inviteSearchText; }
    void setInviteSearchText(const QString &text);
    [[nodiscard]] int activeStep() const { return m_activeStep; }
    void setActiveStep(int step);
    [[nodiscard]] bool checkboxPublicChannelValue() const { return m_public; }
    [[nodiscard]] bool checkboxInternalChannelValue() const { return m_internal; }
    [[nodiscard]] bool checkboxReqAprvJoinValue() const { return m_reqApprove; }
    void setCheckboxReqAprvJoinValue(bool value);
    [[nodiscard]] bool isValidChannelName() const { return m_validName; }
    [[nodiscard]] bool isValidChannelDesc() const { return m_validDesc; }
    [[nodiscard]] bool isValidChannelType() const { return m_validType; }
    [[nodiscard]] bool isValidSelectedHospcode() const { return m_validHospcode; }
    [[nodiscard]] int countSelectedHospcode() const;
    [[nodiscard]] const std::optional<QList<Hospcode>> &hospitalList() const { return m_hospitalList; }
    [[nodiscard]] bool hospitalListFailed() const { return m_hospitalListFailed; }
    [[nodiscard]] const QList<GoogleUser> &selectedUsers() const { return m_selectedUsers; }
    [[nodiscard]] PagedList<GoogleUser> &invitePages() { return *m_invitePages; }
    [[nodiscard]] QString hospcodeFilter() const { return m_hospcodeFilter; }
    /// The chosen facilities' codes, in the order they were chosen.
    [[nodiscard]] QStringList chosenHospcodes() const;

    /// Whether a name gives a usable broker topic: not empty, not only separators, not one of the
    /// client's fixed topics.
    [[nodiscard]] static bool isUsableChannelName(const QString &name);

Q_SIGNALS:
    void modeChanged();
    void isCreatingChanged();
    void isWorkingChanged();
    /// The form or the chosen users changed.
    void inputChanged();
    void formChanged();
    void activeStepChanged();
    void selectionChanged();
    void hospitalListChanged();
    /// The channel was created and followed: the sheet closes.
    void finished();
    /// Invite mode: the invitations went out.
    void invited();

public:
    /// How long a channel whose creation got no answer in time is looked for in the directory (a
    /// slow backend may make it late), every kLookAgainMs; the create button waits meanwhile.
    static constexpr int kLookForMs = 60000;
    static constexpr int kLookAgainMs = 3000;
    /// Shortens the look for tests.
    void setLookForMs(int ms) { m_lookForMs = ms; }

private:
    void setIsCreating(bool creating);
    /// findCreatedChannel again and again until it finds the channel, cannot read the directory, or
    /// @p forMs have passed.
    static QCoro::Task<std::optional<std::optional<Channel>>>
    lookForCreatedChannel(qint64 userId, qint64 channelTypeId, QString name, int forMs);
    /// The channel @p name of type @p channelTypeId as the directory lists it for @p userId: the
    /// channel, none (not there), or nothing (the directory could not be read).
    static QCoro::Task<std::optional<std::optional<Channel>>>
    findCreatedChannel(qint64 userId, qint64 channelTypeId, QString name);
    PagedListModel *invitePagesModel() { return m_invitePages; }
    [[nodiscard]] QVariant hospitalListValue() const;
    [[nodiscard]] QVariantList selectedUsersValue() const;

    bool m_isCreatingChannel = true;
    std::optional<qint64> m_inviteChannelId;
    bool m_isCreating = false;
    int m_lookForMs = kLookForMs;
    /// The name of a creation of this sheet whose outcome was not known: a 409 for it later is that
    /// channel, made late.
    QString m_unknownCreation;
    QString m_channelName;
    QString m_nameText;
    QString m_descText;
    QString m_inviteSearchText;
    int m_activeStep = 1;
    bool m_public = false;
    bool m_internal = false;
    bool m_reqApprove = true;
    bool m_validName = true;
    bool m_validDesc = true;
    bool m_validType = true;
    bool m_validHospcode = true;
    QList<QPair<qint64, bool>> m_selectedUserIds; // in the order first chosen
    int m_working = 0;
    bool m_invited = false;
    /// Marks the controller working while it lives.
    struct Working {
        explicit Working(CreateChannelController *c);
        ~Working();
        QPointer<CreateChannelController> controller;
    };
    QList<QPair<int, bool>> m_selectedHospcodes; // facility positions, in the order first set
    QList<GoogleUser> m_selectedUsers;
    std::optional<QList<Hospcode>> m_hospitalList;
    bool m_hospitalListFailed = false;
    bool m_loadingHospitals = false;
    QString m_hospcodeFilter;
    PagedList<GoogleUser> *m_invitePages;
};
