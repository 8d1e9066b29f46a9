/*
 * Builds the table of the client's screens: each entry ties a route name to its QML view, a
 * function that sets up the view's dependencies, a transition and a duration. The entries for
 * /notifier and /channel carry a null function, so whoever reads the table must allow for null
 * there. The list is built anew at each call.
 */
#include "app_routes.h"

#include "modules/alert/bindings/alert_binding.h"
#include "modules/create_channel/bindings/create_channel_binding.h"
#include "modules/feed/bindings/feed_binding.h"
#include "modules/home/bindings/home_binding.h"
#include "modules/setting/bindings/setting_binding.h"
#include "modules/sign_in/bindings/sign_in_binding.h"

namespace {
// The path is joined as it stands, so it must be relative and without a leading slash:
// "modules/home/views/HomeView.qml" becomes "qrc:/qt/qml/Ovu/modules/home/views/HomeView.qml".
QUrl view(const char *path) {
    return QUrl(QStringLiteral("qrc:/qt/qml/Ovu/") + QLatin1String(path));
}
constexpr int kStandardDuration = 300; // the toolkit's usual page transition
// Shorter than the standard 300: /home and /create-channel keep that one, the other routes use
// this.
constexpr int kQuickSlide = 180;
} // namespace

QList<RouteDefinition> appRoutes() {
    const QString slide = QStringLiteral("slide");
    const QString fade = QStringLiteral("fade");
    return {
        {QStringLiteral("/home"), view("modules/home/views/HomeView.qml"), &HomeBinding::dependencies, slide,
         kStandardDuration},
        {QStringLiteral("/sign-in"), view("modules/sign_in/views/SignInView.qml"),
         &SignInBinding::dependencies, slide, kQuickSlide},
        {QStringLiteral("/notifier"), view("modules/notifier/views/NotifierView.qml"), nullptr, slide,
         kQuickSlide},
        {QStringLiteral("/setting"), view("modules/setting/views/SettingView.qml"),
         &SettingBinding::dependencies, slide, kQuickSlide},
        {QStringLiteral("/feed"), view("modules/feed/views/FeedView.qml"), &FeedBinding::dependencies, slide,
         kQuickSlide},
        {QStringLiteral("/channel"), view("modules/channel/views/ChannelView.qml"), nullptr, slide,
         kQuickSlide},
        {QStringLiteral("/alert"), view("modules/alert/views/AlertView.qml"), &AlertBinding::dependencies,
         slide, kQuickSlide},
        {QStringLiteral("/create-channel"), view("modules/create_channel/views/CreateChannelView.qml"),
         &CreateChannelBinding::dependencies, fade, kStandardDuration},
    };
}
