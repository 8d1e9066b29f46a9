import QtQuick
import Ovu

// The header of the followed internal channels.
ChannelSectionWidget {
    title: "กลุ่มภายในองค์กร"
    symbol: "lock"
    channelTypeId: 2
    total: controller ? controller.totalCountInternalChannel : undefined
    expanded: controller ? controller.internalSectionExpanded : true
    onToggled: if (controller) controller.internalSectionExpanded = !controller.internalSectionExpanded
}
