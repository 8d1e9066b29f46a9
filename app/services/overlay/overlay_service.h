#pragma once

#include "core/export.h"

#include <QAbstractListModel>
#include <QColor>
#include <QUrl>

#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <functional>

#include <qcoro/qcorotask.h>

#include <coroutine>

class QQmlEngine;
class QJSEngine;
class QTimer;

/// @brief Colours and icon of a snackbar.
struct APP_EXPORT SnackbarStyle {
    QColor background = QColor(0x30, 0x30, 0x30);
    QColor text = Qt::white;
    QString icon;                    ///< an icon name of the client's icon set; empty for none
    QColor border = Qt::transparent; ///< a 1-pixel border; transparent for none

    /// Red with white text and the crossed-out account icon: a failure the user must see.
    static SnackbarStyle failure() {
        return {QColor(0xF4, 0x43, 0x36), Qt::white, QStringLiteral("no_accounts")};
    }
    /// Green with white text and a check-circle icon: something the user asked for is done.
    static SnackbarStyle success() {
        return {QColor(0x23, 0xB6, 0x3F), Qt::white, QStringLiteral("material/check_circle")};
    }
};

/// @brief The dialogs and snackbars over the window: C++ opens them, QML draws them.
///
/// A dialog is a QML file under widgets/dialogs/ shown modally with its properties; it resolves with
/// the result it was closed with (null when dismissed). Several dialogs stack, the newest on top.
/// Snackbars show at the top of the window and go by themselves after a few seconds.
class APP_EXPORT OverlayService : public QAbstractListModel {
    Q_OBJECT
    QML_NAMED_ELEMENT(Overlays)
    QML_SINGLETON
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    /// A dialog is open: the screens behind its barrier pause their animations.
    Q_PROPERTY(bool dialogOpen READ dialogOpen NOTIFY countChanged)
public:
    enum Roles {
        IdRole = Qt::UserRole + 1, ///< the overlay's number
        KindRole,                  ///< "dialog" or "snackbar"
        SourceRole,                ///< the dialog's QML file
        PropertiesRole,            ///< the dialog's properties, or the snackbar's texts and colours
    };

    static OverlayService &global();
    static OverlayService *create(QQmlEngine *, QJSEngine *);

    /// Shows the dialog @p name (a file widgets/dialogs/<name>.qml) and resolves with its result.
    QCoro::Task<QVariant> dialog(const QString &name, const QVariantMap &properties);
    /// Whether a dialog's @p result is a confirmation: only a strict true is (a dismissed dialog, a
    /// text or a number is not).
    [[nodiscard]] static bool confirmed(const QVariant &result) {
        return result.metaType() == QMetaType::fromType<bool>() && result.toBool();
    }
    /// Shows the QML view @p view (an Item with a signal done(var result)) in a sheet over the window
    /// and resolves with the result it was closed with (null when dismissed). The properties set the
    /// view's properties; "sheetWidth" (or "fullWidth": true) and "heightFactor" size the sheet.
    QCoro::Task<QVariant> sheet(const QUrl &view, const QVariantMap &properties = {});
    /// Closes the open sheet of @p view with @p result (from code: a finished job, a lost channel).
    void closeSheet(const QUrl &view, const QVariant &result = {});
    [[nodiscard]] bool sheetOpen(const QUrl &view) const;
    /// Shows a snackbar at the top of the window for @p durationMs.
    int snackbar(const QString &title, const QString &message, const SnackbarStyle &style = {},
                 int durationMs = 3000);
    /// A snackbar whose tap runs @p onTap (then closes it); without a tap it goes by itself.
    int snackbar(const QString &title, const QString &message, const SnackbarStyle &style, int durationMs,
                 std::function<void()> onTap);
    /// The snackbar @p id was tapped: its action runs once and it closes.
    Q_INVOKABLE void tapSnackbar(int id);

    /// Closes overlay @p id with @p result (dialogs resolve with it).
    Q_INVOKABLE void close(int id, const QVariant &result = {});
    /// Closes the topmost overlay; a dialog resolves with null.
    Q_INVOKABLE void closeTopmost();

    [[nodiscard]] int count() const { return int(m_entries.size()); }
    [[nodiscard]] bool dialogOpen() const;
    /// Whether the dialog @p name with exactly @p properties is open.
    [[nodiscard]] bool isDialogOpen(const QString &name, const QVariantMap &properties) const;
    /// The open overlays, oldest first: kind, name and properties (tests read and answer them).
    [[nodiscard]] QList<QVariantMap> entries() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();
    void opened(int id, const QString &kind, const QString &name);
    void closed(int id, const QVariant &result);

private:
    OverlayService() = default;
    struct Entry {
        int id = 0;
        QString kind;
        QString name;
        QVariantMap properties;
        QTimer *timer = nullptr;
        QUrl source; ///< a sheet's view
    };
    int add(Entry entry);

    struct DialogResult;

    QList<Entry> m_entries;
    QHash<int, std::function<void()>> m_snackbarActions; // tap actions of open snackbars
    QHash<int, QVariant> m_dialogResults;                // closed dialogs whose result is not yet taken
    QHash<int, std::coroutine_handle<>> m_dialogWaiters; // open dialogs' waiting coroutines
    int m_nextId = 1;
};
