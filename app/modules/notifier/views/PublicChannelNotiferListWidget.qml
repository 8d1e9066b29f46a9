import QtQuick
import Ovu

// The header of the followed public channels.
ChannelSectionWidget {
    title: "กลุ่มสาธารณะ"
    symbol: "public"
    channelTypeId: 1
    total: controller ? controller.totalCountPublicChannel : undefined
    expanded: controller ? controller.publicSectionExpanded : true
    onToggled: if (controller) controller.publicSectionExpanded = !controller.publicSectionExpanded
}
