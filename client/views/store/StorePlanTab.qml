pragma ComponentBehavior: Bound
import QtQuick
import Pelko
import Pelko.App

// The plans in server order, ten cards a page; a period button (or the card)
// opens the purchase page for that plan and period.
Item {
    id: tab
    property StoreServices services: null
    signal orderCreated()
    Component.onCompleted: if (services) services.fetchPlans()

    function openPurchase(row: int, period: string) {
        const navigator = ViewContext.navigatorFor(tab) as Navigator
        if (!navigator || !tab.services) return
        const model = tab.services.createPurchase(row, period)
        if (!model) return
        navigator.open(Qt.createComponent("PurchaseView.qml"), { model: model },
                       function (created) { if (created === true) tab.orderCreated() })
    }

    CommonCircleLoading {
        objectName: "plansLoading"
        anchors.centerIn: parent
        width: 32
        height: 32
        visible: tab.services !== null && tab.services.plansLoading
    }

    Column {
        objectName: "plansError"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        spacing: 12
        visible: tab.services !== null && !tab.services.plansLoading && tab.services.plansError !== ""
        Text {
            width: parent.width
            text: tab.services ? tab.services.plansError : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font: Theme.bodyMedium
            color: Theme.scheme.onSurfaceVariant
        }
        FilledButton {
            objectName: "plansRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            text: L10n.refresh
            onClicked: if (tab.services) tab.services.fetchPlans()
        }
    }

    ShopOrderList {
        objectName: "planList"
        width: Math.min(parent.width, 760)
        height: parent.height
        anchors.horizontalCenter: parent.horizontalCenter
        visible: tab.services !== null && !tab.services.plansLoading && tab.services.plansError === ""
        rowCount: tab.services ? tab.services.plans.length : 0
        rowDelegate: Component {
            StorePlanCard {
                required property int modelData
                width: parent ? parent.width : 0
                plan: tab.services.plans[modelData]
                onSelected: (period) => tab.openPurchase(modelData, period)
            }
        }
    }
}
