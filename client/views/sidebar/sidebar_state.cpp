/*
 * Presents the navigation state, two settings and the current page as a list model for the rail,
 * and passes the user's choices back through the container and the page callback. Incoming changes
 * are compared with copies kept in members, so a signal goes out only when a value really differs.
 * The rows and the copied navigation items must keep the same order, because selecting a row looks
 * up its page in those items.
 */
#include "views/sidebar/sidebar_state.h"

#include "l10n/intl/intl_lookup.h"
#include "providers/state_container.h"

#include <QFile>

namespace {

// The page's view file in the application's module; pages not built yet show
// the placeholder.
QString viewFile(const QString &builder) {
    // The resource path serves only for the existence check; callers get the bare file name.
    const QString file = builder + QStringLiteral(".qml");
    return QFile::exists(QStringLiteral(":/qt/qml/Pelko/App/") + file) ? file : QStringLiteral("PagePlaceholder.qml");
}

}  // namespace

SidebarState::SidebarState(StateContainer &container, std::function<void(PageLabel)> toPage,
                           std::function<void(std::function<void()>)> afterNextFrame, QObject *parent)
    : RecordListModel(parent), _container(container), _toPage(std::move(toPage)),
      _afterNextFrame(std::move(afterNextFrame)) {
    _navigation = container.navigation.navigationStateProvider.watch();
    apply(_navigation->value());
    _navigation->cell.listen(this, [this](const NavigationState &, const NavigationState &next) { apply(next); });
    // The settings are copied before the listener is set up, which gives its first comparison a
    // true starting point.
    _showLabel = container.config.appSettingProvider.value().showLabel;
    _animateToPage = container.config.appSettingProvider.value().isAnimateToPage;
    container.config.appSettingProvider.listen(this, [this](const AppSettingProps &, const AppSettingProps &next) {
        if (next.isAnimateToPage != _animateToPage) {
            _animateToPage = next.isAnimateToPage;
            Q_EMIT animateToPageChanged();
        }
        // This return ends the whole listener, so a further setting has to be compared above it or
        // it would be missed whenever showLabel is unchanged.
        if (next.showLabel == _showLabel) return;
        _showLabel = next.showLabel;
        Q_EMIT showLabelChanged();
    });
    container.app.currentPageLabelProvider.listen(this, [this](PageLabel, PageLabel) { updatePageIndex(); });
    updatePageIndex();
}

void SidebarState::updatePageIndex() {
    const PageLabel current = _container.app.currentPageLabelProvider.value();
    // Stays -1 when no entry carries the current page's label.
    int index = -1;
    for (int i = 0; i < _state.navigationItems.size(); ++i) {
        if (_state.navigationItems.at(i).label != current) continue;
        index = i;
        break;
    }
    if (index == _pageIndex) return;
    _pageIndex = index;
    Q_EMIT pageIndexChanged();
}

SidebarState::~SidebarState() = default;

void SidebarState::apply(const NavigationState &state) {
    // Both getters read _state, so the old values must be taken before it is replaced below.
    const bool wasMobile = isMobile();
    const int wasIndex = currentIndex();
    // The names follow the language, which the state carries as well.
    if (state.navigationItems != _state.navigationItems || state.locale != _state.locale) {
        const int wasCount = rowCount();
        // Replaced before the rows are built, since they are made from its items.
        _state = state;
        QList<SidebarRow> rows;
        for (const NavigationItem &item : std::as_const(_state.navigationItems))
            rows.push_back(SidebarRow{.iconName = item.icon,
                                      .label = l10n::messageForText(pelko::enumName(item.label)),
                                      .page = pelko::enumName(item.label),
                                      .view = viewFile(item.builder),
                                      .keep = item.keep});
        // In place: a page that stays keeps its slot and what it opened (the
        // application page stays open while its Logcat switch adds the Logs
        // entry).
        placeRows(std::move(rows), [](const SidebarRow &a, const SidebarRow &b) { return a.page == b.page; });
        if (wasCount != rowCount()) Q_EMIT countChanged();
    } else {
        // Items and language are the same, so the rows stay untouched and only values such as the
        // index and the view mode are taken over.
        _state = state;
    }
    if (wasMobile != isMobile()) Q_EMIT isMobileChanged();
    if (wasIndex != currentIndex()) Q_EMIT currentIndexChanged();
    // Entries may have shifted although the page did not change: one inserted ahead of a current
    // page at 2 moves it to 3.
    updatePageIndex();
}

void SidebarState::select(int row) {
    if (row < 0 || row >= rowCount() || !_toPage) return;
    _toPage(_state.navigationItems.at(row).label);
}

void SidebarState::toggleShowLabel() {
    // The member _showLabel is left alone here; the settings listener updates it and emits the
    // signal.
    _container.config.appSettingProvider.update([](AppSettingProps p) {
        p.showLabel = !p.showLabel;
        return p;
    });
}

void SidebarState::updateSideBarWidth(double contentWidth) {
    // The deferred call may come after this object is gone, so the token is captured by value and
    // checked before any member is touched.
    const Lifetime::Token life = _lifetime.token();
    const auto write = [this, life, contentWidth] {
        if (life.ended()) return;
        // The view's width is read when the write runs, not when it was requested: a view of 1000
        // with content of 920 gives a side width of 80.
        _container.app.sideWidthProvider.set(_container.app.viewSizeProvider.value().width() - contentWidth);
    };
    if (_afterNextFrame) _afterNextFrame(write);
    else write();
}

#include "moc_sidebar_state.cpp"
