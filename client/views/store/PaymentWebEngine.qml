import QtQuick
import QtWebEngine
import Pelko.App

// The embedded payment site, on a short lead: its main frame moves between
// web pages only, pop-ups open in the same view, nothing downloads and every
// permission it asks for is denied. Its moves to an order page ask the panel.
WebEngineView {
    id: web
    required property PaymentPageModel model
    signal loaded()
    objectName: "paymentWeb"
    // Handed over as a plain object: the program itself does not link the engine.
    profile: WebViewProfile.profile as WebEngineProfile
    backgroundColor: "white"
    Component.onCompleted: web.url = model.paymentUrl

    onNavigationRequested: (request) => {
        if (request.isMainFrame && !web.model.mayLoad(String(request.url)))
            request.action = WebEngineNavigationRequest.IgnoreRequest
    }
    onNewWindowRequested: (request) => {
        if (web.model.mayLoad(String(request.requestedUrl))) web.url = request.requestedUrl
    }
    onFeaturePermissionRequested: (securityOrigin, feature) => web.grantFeaturePermission(securityOrigin, feature, false)
    onLoadingChanged: (info) => {
        if (info.status === WebEngineView.LoadFailedStatus)
            web.model.log("loadError (non-fatal, usually sub-resource): " + info.errorCode + " " + info.errorString)
        if (info.status !== WebEngineView.LoadStartedStatus) web.loaded()
    }
    onUrlChanged: web.model.pageChanged(String(web.url))

    Connections {
        target: web.profile
        function onDownloadRequested(download) { download.cancel() }
    }
}
