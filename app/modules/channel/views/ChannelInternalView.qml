import QtQuick
import Ovu

// The channels within the user's organisation, with their own search.
ChannelDirectoryPage {
    objectName: "channelInternalView"
    channelTypeId: 2
    pages: controller ? controller.internalDirectoryPages : null
    searchText: controller ? controller.internalSearchText : ""
    onSearchEdited: text => {
        controller.internalSearchText = text
        controller.onSearchBox2()
    }
}
