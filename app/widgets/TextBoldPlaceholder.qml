import QtQuick

// A bold placeholder line: 16 high.
TextPlaceholder {
    bold: true
}
