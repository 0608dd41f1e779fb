import QtQuick
import Pelko
import Pelko.App

// The store page: the plans, from which a purchase starts, and the account's
// orders, where an open order is paid or cancelled. Both tabs stay alive
// while the other is shown, so switching reloads nothing.
CommonScaffold {
    id: view
    required property AppState appState
    required property string page
    required property string label
    required property StoreServices services
    property int tab: 0
    objectName: "storeView"
    title: L10n.planPurchase

    // After a purchase created an order: the order tab, reloaded.
    function showOrders() {
        view.tab = 1
        ViewContext.later(view, function () { if (view.services) view.services.orders.fetch() })
    }

    CommonTabBar {
        id: tabs
        objectName: "storeTabs"
        x: 16
        y: 8
        width: Math.min(parent.width - 32, 420)
        height: 40
        accessibleName: L10n.planPurchase
        values: [0, 1]
        labels: [L10n.planList, L10n.orderRecords]
        groupValue: view.tab
        thumbColor: Theme.scheme.primary
        selectedTextColor: Theme.scheme.onPrimary
        onValueChanged: (value) => view.tab = Number(value)
    }

    Item {
        anchors.fill: parent
        anchors.topMargin: 56
        StorePlanTab {
            anchors.fill: parent
            visible: view.tab === 0
            services: view.services
            onOrderCreated: view.showOrders()
        }
        StoreOrderTab {
            anchors.fill: parent
            visible: view.tab === 1
            orders: view.services ? view.services.orders : null
        }
    }
}
