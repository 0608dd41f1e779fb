pragma ComponentBehavior: Bound
import QtQuick
import Pelko
import Pelko.App

// Chooses what the client shows: the region screen while the region is
// refused, the home page once ready and signed in, the boot view while the
// boot decides, else the login view.
Item {
    id: root
    objectName: "rootView"
    required property BootState bootState
    required property LoginModel loginModel
    required property AppState appState

    Loader {
        anchors.fill: parent
        sourceComponent: {
            switch (root.bootState.view) {
            case BootState.Region: return region
            case BootState.Home: return home
            case BootState.Login: return login
            default: return booting
            }
        }
    }
    Component {
        id: region
        RegionGateView {
            title: root.bootState.regionTitle
            body: root.bootState.regionBody
            buttonText: root.bootState.regionButton
            checking: root.bootState.regionChecking
            rightToLeft: root.bootState.regionRightToLeft
            onRetry: root.bootState.retryRegionAccess()
        }
    }
    Component {
        id: home
        HomePage { appState: root.appState }
    }
    Component {
        id: login
        LoginView { model: root.loginModel }
    }
    Component {
        id: booting
        BootLoadingView {}
    }
}
