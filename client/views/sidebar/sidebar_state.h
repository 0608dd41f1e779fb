#pragma once

// The navigation rail of the home view in wide layouts: one destination per
// page the layout offers (its icon and its localised name), the selected one,
// whether labels show under the destinations, and what choosing does. It also
// keeps the side width (the part of the view the rail takes) after each
// layout of the content beside it.

#include "common/lifetime.h"
#include "common/record_list_model.h"
#include "models/state/navigation_state.h"
#include "providers/cells/derived_cell.h"

#include <functional>
#include <memory>

class StateContainer;

// One destination as the rail shows it; the keys are the rail's roles.
struct SidebarRow {
    QString iconName;
    QString label;  // the page's name in the current language
    QString page;   // the page's label as a name
    QString view;   // the page's view file
    bool keep = true;

    // clang-format off
#define SIDEBAR_ROW_FIELDS(F)                                                                     \
    F(iconName, "iconName", Required) F(label, "label", Required) F(page, "page", Required)       \
    F(view, "view", Required) F(keep, "keep", Required)
    // clang-format on
    PELKO_RECORD(SidebarRow, SIDEBAR_ROW_FIELDS)
#undef SIDEBAR_ROW_FIELDS
};

// moc and the QML type registration see the Qt base: the template adds no meta-object.
#ifdef Q_MOC_RUN
class SidebarState : public QAbstractListModel {
#else
class SidebarState : public RecordListModel<SidebarRow> {
#endif
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SidebarState)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(bool showLabel READ showLabel NOTIFY showLabelChanged)
    Q_PROPERTY(bool isMobile READ isMobile NOTIFY isMobileChanged)
    // The current page's position among the entries; -1 when the current page
    // is not one of them (the pager then stays where it is).
    Q_PROPERTY(int pageIndex READ pageIndex NOTIFY pageIndexChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // Page changes slide (narrow layouts only) when the setting asks for it.
    Q_PROPERTY(bool animateToPage READ animateToPage NOTIFY animateToPageChanged)

public:
    // `toPage`: the controller's page change; `afterNextFrame`: defers the
    // side width past the layout that measured it.
    SidebarState(StateContainer &container, std::function<void(PageLabel)> toPage,
                 std::function<void(std::function<void()>)> afterNextFrame, QObject *parent = nullptr);
    ~SidebarState() override;

    [[nodiscard]] int currentIndex() const { return int(_state.currentIndex); }
    [[nodiscard]] bool showLabel() const { return _showLabel; }
    [[nodiscard]] bool isMobile() const { return _state.viewMode == ViewMode::mobile; }
    [[nodiscard]] int pageIndex() const { return _pageIndex; }
    [[nodiscard]] int count() const { return rowCount(); }
    [[nodiscard]] bool animateToPage() const { return _animateToPage; }

    Q_INVOKABLE void select(int row);
    // The menu button: labels on or off, every other setting kept.
    Q_INVOKABLE void toggleShowLabel();
    // The content beside the rail was laid out `contentWidth` wide.
    Q_INVOKABLE void updateSideBarWidth(double contentWidth);

Q_SIGNALS:
    void currentIndexChanged();
    void showLabelChanged();
    void isMobileChanged();
    void pageIndexChanged();
    void countChanged();
    void animateToPageChanged();

private:
    void apply(const NavigationState &state);
    void updatePageIndex();

    StateContainer &_container;
    std::function<void(PageLabel)> _toPage;
    std::function<void(std::function<void()>)> _afterNextFrame;
    Watch<Derived<NavigationState>> _navigation;
    NavigationState _state;
    bool _showLabel = true;
    bool _animateToPage = true;
    int _pageIndex = -1;
    Lifetime _lifetime;
};
