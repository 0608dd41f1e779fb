import QtQuick
import Pelko

Rectangle {
    color: Theme.scheme.surface
    Grid {
        columns: 3
        Repeater {
            model: [logs, proxy, data, profile, rule, connection]
            NullStatus { width: 253; height: 380; label: L10n.noData; illustration: modelData }
        }
    }
    Component { id: logs; LogEmptyIllustration {} }
    Component { id: proxy; ProxyEmptyIllustration {} }
    Component { id: data; DataEmptyIllustration {} }
    Component { id: profile; ProfileEmptyIllustration {} }
    Component { id: rule; RuleEmptyIllustration {} }
    Component { id: connection; ConnectionEmptyIllustration {} }
}
