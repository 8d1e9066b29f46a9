#include "sheets.h"

#include "core/registry.h"
#include "modules/create_channel/controllers/create_channel_controller.h"
#include "modules/create_channel/providers/create_channel_provider.h"
#include "services/overlay/overlay_service.h"

#include <QJSEngine>
#include <QLoggingCategory>
#include <QUrl>

Q_LOGGING_CATEGORY(lcSheets, "SHEETS")

namespace {
const QUrl
    kCreateChannelView(QStringLiteral("qrc:/qt/qml/Ovu/modules/create_channel/views/CreateChannelView.qml"));
} // namespace

Sheets &Sheets::global() {
    static Sheets *sheets = new Sheets(); // lives until the process ends
    return *sheets;
}

Sheets *Sheets::create(QQmlEngine *, QJSEngine *) {
    QJSEngine::setObjectOwnership(&global(), QJSEngine::CppOwnership);
    return &global();
}

QCoro::Task<> Sheets::createChannel() {
    Registry &registry = Registry::global();
    if (registry.isRegistered<CreateChannelController>()) {
        qCInfo(lcSheets) << "A channel sheet is open already";
        co_return;
    }
    registry.put(new CreateChannelProvider());
    registry.put(new CreateChannelController());
    auto shown = OverlayService::global().sheet(kCreateChannelView);
    co_await std::move(shown);
    registry.remove<CreateChannelController>(true);
    registry.remove<CreateChannelProvider>(true);
}
