import QtQuick
import Ovu

// The public channels of the directory, with their own search.
ChannelDirectoryPage {
    objectName: "channelPublicView"
    channelTypeId: 1
    pages: controller ? controller.publicDirectoryPages : null
    searchText: controller ? controller.publicSearchText : ""
    onSearchEdited: text => {
        controller.publicSearchText = text
        controller.onSearchBox1()
    }
}
