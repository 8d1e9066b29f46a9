import QtQuick
import QtQuick.Controls
import Ovu

// The Markdown toolbar of a text box: each button puts its mark in at the text box's selection and
// gives the text box the focus back.
Row {
    id: bar

    property TextArea target: null

    spacing: 2

    Repeater {
        model: [
            { kind: "heading", icon: "title", tip: "Heading" },
            { kind: "bold", icon: "format_bold", tip: "Bold" },
            { kind: "italic", icon: "format_italic", tip: "Italic" },
            { kind: "strikethrough", icon: "format_strikethrough", tip: "Strikethrough" },
            { kind: "link", icon: "link", tip: "Link" },
            { kind: "image", icon: "image", tip: "Image" },
            { kind: "code", icon: "code", tip: "Code" },
            { kind: "bullet", icon: "format_list_bulleted", tip: "Bulleted list" },
            { kind: "numbered", icon: "format_list_numbered", tip: "Numbered list" },
            { kind: "checkbox", icon: "check_box", tip: "Checkbox" },
            { kind: "quote", icon: "format_quote", tip: "Quote" },
            { kind: "rule", icon: "horizontal_rule", tip: "Horizontal rule" }
        ]
        delegate: AbstractButton {
            id: button
            required property var modelData
            objectName: "markdown:" + modelData.kind
            text: modelData.tip
            width: 38
            height: 28
            hoverEnabled: true
            focusPolicy: Qt.NoFocus
            ToolTip.visible: hovered
            ToolTip.text: modelData.tip
            ToolTip.delay: 400
            background: Rectangle { radius: 4; color: button.hovered ? Theme.toolHover : "transparent" }
            contentItem: Item {
                AppIcon { anchors.centerIn: parent; symbol: button.modelData.icon; size: 20; color: Theme.primaryText }
            }
            onClicked: {
                const box = bar.target
                if (!box)
                    return
                const marked = UiUtils.insertMarkdownMark(box.text, box.selectionStart, box.selectionEnd,
                                                          button.modelData.kind)
                box.text = marked.text
                box.select(marked.selectionStart, marked.selectionEnd)
                box.forceActiveFocus()
            }
        }
    }
}
