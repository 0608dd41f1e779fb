import QtQuick
import Pelko

// App-bar style actions: `space` between each two and 8 after the last, so
// the row never touches the edge it is aligned to.
Row {
    property real space: 4
    spacing: space
    rightPadding: 8
}
