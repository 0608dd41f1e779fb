import QtQuick
import QtWebEngine
import Pelko.App

// The chat inside the page, on a short lead: its main frame moves between
// web pages only, pop-ups open in the same view, nothing downloads and every
// permission it asks for (camera, microphone, location...) is denied.
WebEngineView {
    id: web
    required property SupportChatServices services
    signal loaded()
    objectName: "supportChatWeb"
    // Handed over as a plain object: the program itself does not link the engine.
    profile: WebViewProfile.profile as WebEngineProfile
    backgroundColor: "white"
    Component.onCompleted: web.url = services.chatUrl

    onNavigationRequested: (request) => {
        if (request.isMainFrame && !web.services.mayLoad(String(request.url)))
            request.action = WebEngineNavigationRequest.IgnoreRequest
    }
    onNewWindowRequested: (request) => {
        if (web.services.mayLoad(String(request.requestedUrl))) web.url = request.requestedUrl
    }
    onFeaturePermissionRequested: (securityOrigin, feature) => web.grantFeaturePermission(securityOrigin, feature, false)
    onLoadingChanged: (info) => {
        web.services.log("loadingState: " + ["started", "stopped", "succeeded", "failed"][info.status])
        if (info.status === WebEngineView.LoadFailedStatus)
            web.services.log("loadError (non-fatal, usually sub-resource): " + info.errorCode + " " + info.errorString)
        if (info.status !== WebEngineView.LoadStartedStatus) web.loaded()
    }

    Connections {
        target: web.profile
        function onDownloadRequested(download) { download.cancel() }
    }
}
