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
    // The site could not be reached: the page shows its own panel in place of
    // the engine's error page.
    signal unreachable()
    objectName: "paymentWeb"
    // Hidden behind the failure panel, the site's document would still be
    // read out.
    Accessible.ignored: !visible
    // Handed over as a plain object: the program itself does not link the engine.
    profile: WebViewProfile.profile as WebEngineProfile
    backgroundColor: "white"
    settings.errorPageEnabled: false
    Component.onCompleted: web.url = model.paymentUrl

    onNavigationRequested: (request) => {
        if (request.isMainFrame && !web.model.mayLoad(String(request.url)))
            request.action = WebEngineNavigationRequest.IgnoreRequest
    }
    onNewWindowRequested: (request) => {
        if (web.model.mayLoad(String(request.requestedUrl))) web.url = request.requestedUrl
    }
    onFeaturePermissionRequested: (securityOrigin, feature) => web.grantFeaturePermission(securityOrigin, feature, false)
    // Only the main frame reports here: a failure leaves no page at all. An
    // aborted load gave way to the next one; an HTTP error status still
    // brought the site's own page.
    function reachedNothing(info) {
        if (info.status !== WebEngineView.LoadFailedStatus) return false
        if (info.errorDomain === WebEngineView.HttpStatusCodeDomain) return false
        return !(info.errorDomain === WebEngineView.InternalErrorDomain && info.errorCode === -3)
    }
    onLoadingChanged: (info) => {
        if (info.status === WebEngineView.LoadFailedStatus)
            web.model.log("loadError (non-fatal, usually sub-resource): " + info.errorDomain + " " + info.errorCode + " "
                          + info.errorString)
        if (web.reachedNothing(info)) web.unreachable()
        else if (info.status !== WebEngineView.LoadStartedStatus) web.loaded()
    }
    onUrlChanged: web.model.pageChanged(String(web.url))

    Connections {
        target: web.profile
        function onDownloadRequested(download) { download.cancel() }
    }
}
