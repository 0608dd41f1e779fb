#pragma once

// One QML page in a window for a page test: a scene (a QML file beside the
// test that gives the page its fakes) loaded with its first properties at 760
// by 760 and shown; items found anywhere in the window, since dialogs and
// delegates are no QObject children of the page; presses through a control's
// `clicked` signal; pictures compared with the test folder's references. A
// test fixture derives from it and keeps its own fakes beside; as a base the
// rig goes after them, so a fixture closes the view first (`view.reset()` in
// its destructor) or the page's bindings run once more against fakes gone.

#include <QQuickView>
#include <QString>
#include <QVariantMap>

#include <array>
#include <functional>
#include <memory>

namespace pelko::testing {

// The looks a page's texts, places and rings are checked in.
struct PageLook {
    QString language;
    bool dark;
};
inline const std::array<PageLook, 3> kPageLooks{
    PageLook{QStringLiteral("en"), false}, PageLook{QStringLiteral("en"), true}, PageLook{QStringLiteral("fa"), false}};

class PageRig {
public:
    struct Scene {
        QString path;  // the scene file
        QVariantMap properties;
        // The page follows the window's size; otherwise the window takes the
        // size the scene's root asks for.
        bool rootFollowsWindow = true;
    };
    // Folders of the checked-in pictures and of the pictures a run takes.
    struct Pictures {
        QString references;
        QString artifacts;
    };

    explicit PageRig(Pictures pictures = {}) : _pictures(std::move(pictures)) {}
    virtual ~PageRig() = default;

    // Loads the scene into a new window and shows it; false (with the first
    // load error as the failure) when it does not load.
    [[nodiscard]] bool showScene(const Scene &scene);
    // The first visible item of that object name in the window.
    [[nodiscard]] QQuickItem *item(const QString &name) const;
    [[nodiscard]] QQuickItem *item(const char *name) const { return item(QString::fromLatin1(name)); }
    // Hidden ones too.
    [[nodiscard]] QQuickItem *anyItem(const QString &name) const;
    [[nodiscard]] QQuickItem *anyItem(const char *name) const { return anyItem(QString::fromLatin1(name)); }
    // The dialog the page's dialog host of that name holds open, while it
    // holds exactly one.
    [[nodiscard]] QQuickItem *onlyDialog(const char *host) const;
    // Waits for that one dialog, hands it to `look` once it is drawn, and
    // closes it with no answer; false when it never opened or never closed.
    [[nodiscard]] bool lookAtOnlyDialog(const char *host, const std::function<void(QQuickItem &)> &look) const;
    // Presses the visible, enabled control of that name; a failure when
    // there is none.
    void click(const char *name) const;
    // The window's picture against the reference of that name (".png" added).
    void picture(const QString &name) const;

    std::unique_ptr<QQuickView> view;

private:
    Pictures _pictures;
};

}  // namespace pelko::testing
