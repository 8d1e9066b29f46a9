/*
 * An event filter on the application object turns an unmodified Enter or Return sent to a Qt Quick
 * button into the matching Space press or release, and consumes the original key.
 */
#include "keyboard_activation.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>

namespace {

class KeyboardActivation final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) || !receiver->inherits("QQuickAbstractButton"))
            return false;
        if (key->isAutoRepeat())
            return true; // one press per key stroke
        // The button's own Space handling: pressed while the key is down, clicked when it goes up.
        QKeyEvent space(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        // The sent Space passes through this same filter again and is let through, since its key
        // is neither Enter nor Return.
        QCoreApplication::sendEvent(receiver, &space);
        return true;
    }
};

} // namespace

void installKeyboardActivation() {
    // The application owns the filter; when it is destroyed the QPointer turns null, so a later
    // application gets a filter of its own.
    static QPointer<KeyboardActivation> installed;
    if (installed || !QCoreApplication::instance())
        return;
    installed = new KeyboardActivation(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(installed);
}
