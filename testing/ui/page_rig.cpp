/*
 * Loads a scene into a new window and lets a test find, press and photograph what it holds.
 * showScene() fills `view`, which the lookups read, so before it they give null. click() and the
 * dialog helpers build on those lookups, while picture() hands the grabbed window to
 * render::check().
 */
#include "page_rig.h"

#include "render_settle.h"
#include "render_support.h"
#include "support/quick_view.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QUrl>

#include <gtest/gtest.h>

namespace pelko::testing {

bool PageRig::showScene(const Scene &scene) {
    // Replaces any earlier window, so item pointers taken from the former scene must not be used
    // afterwards.
    view = std::make_unique<QQuickView>();
    view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    if (scene.rootFollowsWindow) view->setResizeMode(QQuickView::SizeRootObjectToView);
    // Must come before setSource(), which creates the root object with these values.
    view->setInitialProperties(scene.properties);
    view->resize(760, 760);
    view->setSource(QUrl::fromLocalFile(scene.path));
    if (view->status() != QQuickView::Ready) {
        ADD_FAILURE() << view->errors().value(0).toString().toStdString();
        return false;
    }
    view->show();
    return true;
}

QQuickItem *PageRig::item(const QString &name) const {
    return view ? quick::findItem(view->contentItem(), name, true) : nullptr;
}

QQuickItem *PageRig::anyItem(const QString &name) const {
    return view ? quick::findItem(view->contentItem(), name, false) : nullptr;
}

QQuickItem *PageRig::onlyDialog(const char *host) const {
    QQuickItem *dialogs = anyItem(host);
    return dialogs && dialogs->property("openCount").toInt() == 1
               ? dialogs->property("lastDialog").value<QQuickItem *>()
               : nullptr;
}

bool PageRig::lookAtOnlyDialog(const char *host, const std::function<void(QQuickItem &)> &look) const {
    if (!render::settleUntil([&] { return onlyDialog(host) != nullptr; })) return false;
    // 25 frames of 16 ms, so the dialog's opening transition moves on before `look` sees it.
    render::advance(400);
    look(*onlyDialog(host));
    QMetaObject::invokeMethod(onlyDialog(host), "done", Q_ARG(QVariant, QVariant()));
    return render::settleUntil([&] { return onlyDialog(host) == nullptr; });
}

void PageRig::click(const char *name) const {
    // A failed ASSERT leaves this function alone; the calling test goes on.
    QQuickItem *target = item(name);
    ASSERT_NE(target, nullptr) << name;
    ASSERT_TRUE(target->isEnabled()) << name;
    QMetaObject::invokeMethod(target, "clicked");
}

void PageRig::picture(const QString &name) const {
    ASSERT_TRUE(view);
    render::check(name + QStringLiteral(".png"), render::grab(*view), _pictures.references, _pictures.artifacts);
}

}  // namespace pelko::testing
