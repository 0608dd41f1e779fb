#include "dialog_tour.h"

#include "support/quick_view.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace Qt::StringLiterals;

namespace dialog_tour {

namespace {

// The first item below the window's root that has `property`.
QQuickItem *hostWith(page_look::LookRig &rig, const char *property) {
    QList<QQuickItem *> pending{rig.view.rootObject()};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (item->metaObject()->indexOfProperty(property) >= 0) return item;
        pending.append(item->childItems());
    }
    return nullptr;
}

// An opener: what a user presses, found by object name below the page, and
// the function or signal it runs.
struct Opener {
    const char *item;
    const char *call;
};

// The dialogs each page opens that are not a row's choices or text (the
// language row's among them).
const std::vector<Opener> &openersOf(const QString &page) {
    static const std::map<QString, std::vector<Opener>> openers = {
        {u"dashboardView"_s,
         {{"dashboardLanguage", "clicked"},
          {"dashboardShare", "clicked"},
          {"dashboardTelegram", "clicked"},
          {"secondaryControls", "showEnhancedInfo"},
          // A dialog in the wide window, a sheet in the narrow one.
          {"connectionTime", "showConnectFlowSheet"}}},
        {u"accountView"_s, {{"accountView", "confirmLogout"}}},
        {u"hotKeyView"_s, {{"hotKeyRow_0", "tap"}}},
        {u"themeView"_s, {{"themeView", "openVariants"}, {"themeView", "openPalette"}, {"themeView", "askReset"}}},
        {u"backupAndRestoreView"_s, {{"backupAndRestoreView", "openForm"}, {"backupAndRestoreView", "openStrategy"}}},
    };
    static const std::vector<Opener> none;
    const auto at = openers.find(page);
    return at == openers.end() ? none : at->second;
}

// Rows of `page` whose tap opens a dialog of choices or of a text.
QList<QQuickItem *> dialogRows(QQuickItem &page) {
    QList<QQuickItem *> rows;
    QList<QQuickItem *> pending{&page};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (!item->isVisible()) continue;
        const QString kind = item->property("kind").toString();
        if ((kind == u"options"_s || kind == u"input"_s) && item->property("tappable").isValid()) rows.append(item);
        pending.append(item->childItems());
    }
    return rows;
}

// Runs `open`, hands the dialog or sheet it opened to `look` once at rest,
// and closes it as its dismissal does.
void lookAtDialog(page_look::LookRig &rig, const QString &what, const std::function<void()> &open, const Look &look,
                  int &seen) {
    SCOPED_TRACE(what.toStdString());
    QQuickItem *dialogs = hostWith(rig, "isDialogHost");
    QQuickItem *sheets = hostWith(rig, "lastSheet");
    ASSERT_TRUE(dialogs && sheets);
    const auto open_ = [](const QQuickItem *host) { return host->property("openCount").toInt(); };
    ASSERT_EQ(open_(dialogs) + open_(sheets), 0);
    open();
    ASSERT_TRUE(rig.wait([&] { return open_(dialogs) + open_(sheets) == 1; })) << "nothing opened";
    ASSERT_TRUE(rig.arrive());
    const bool sheet = open_(sheets) == 1;
    auto *shown = sheet ? sheets->property("lastSheet").value<QQuickItem *>()->property("content").value<QQuickItem *>()
                        : dialogs->property("lastDialog").value<QQuickItem *>();
    ASSERT_NE(shown, nullptr);
    look(rig, *shown);
    ++seen;
    if (sheet)
        QMetaObject::invokeMethod(sheets->property("lastSheet").value<QQuickItem *>(), "close",
                                  Q_ARG(QVariant, QVariant()));
    else QMetaObject::invokeMethod(shown, "done", Q_ARG(QVariant, QVariant()));
    ASSERT_TRUE(rig.wait([&] { return open_(dialogs) + open_(sheets) == 0; })) << "it stayed";
    ASSERT_TRUE(rig.arrive());
}

void lookAtDialogsOf(page_look::LookRig &rig, QQuickItem &page, const Look &look, int &seen) {
    for (const Opener &opener : openersOf(page.objectName())) {
        QQuickItem *item = page.objectName() == QString::fromLatin1(opener.item)
                               ? &page
                               : pelko::testing::quick::findItem(&page, QString::fromLatin1(opener.item), true);
        ASSERT_NE(item, nullptr) << opener.item;
        lookAtDialog(
            rig, QStringLiteral("%1.%2").arg(QString::fromLatin1(opener.item), QString::fromLatin1(opener.call)),
            [&] { QMetaObject::invokeMethod(item, opener.call); }, look, seen);
    }
    for (QQuickItem *row : dialogRows(page))
        lookAtDialog(
            rig, row->property("title").toString(), [&] { QMetaObject::invokeMethod(row, "tap"); }, look, seen);
}

}  // namespace

void lookAtEveryDialog(const QString &language, bool dark, const Look &look, int &seen) {
    // The settings list in the wide window, the tools list (backup among its
    // pages) in the narrow one.
    const std::pair<QSize, page_look::Page> lists[] = {{page_look::wide(), {PageLabel::settings, "settingsView"}},
                                                       {page_look::narrow(), {PageLabel::tools, "toolsView"}}};
    for (const auto &[size, list] : lists) {
        SCOPED_TRACE(list.view);
        page_look::LookRig rig(size, language);
        rig.look->brightness(dark);
        ASSERT_EQ(rig.view.status(), QQuickView::Ready);
        const std::vector<page_look::Page> narrowPages = {{PageLabel::dashboard, "dashboardView"},
                                                          {PageLabel::tools, "toolsView"}};
        for (const page_look::Page &page : size == page_look::wide() ? page_look::widePages() : narrowPages) {
            SCOPED_TRACE(page.view);
            QQuickItem *item = rig.open(page);
            ASSERT_NE(item, nullptr);
            lookAtDialogsOf(rig, *item, look, seen);
        }
        page_look::eachPushedPage(rig, list,
                                  [&](QQuickItem &page, const QString &) { lookAtDialogsOf(rig, page, look, seen); },
                                  {u"settingsRow_language"_s});
    }
}

}  // namespace dialog_tour
