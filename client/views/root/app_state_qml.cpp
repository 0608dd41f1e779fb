/*
 * Binds each property to a cell of the state container, so no update code per property is needed;
 * the view size goes the other way, straight into the container.
 */
#include "views/root/app_state_qml.h"

#include "providers/state_container.h"

AppStateQml::AppStateQml(StateContainer &c, QObject *parent)
    : QObject(parent), _container(c), _contentWidthCell(c.layout.contentWidthProvider.watch()),
      _isStartCell(c.layout.isStartProvider.watch()), _isLoggedInCell(c.layout.isLoggedInProvider.watch()) {
    _viewWidth.setBinding([&c] { return c.layout.viewWidthProvider.value(); });
    _viewMode.setBinding([&c] { return static_cast<int>(c.layout.viewModeProvider.value()); });
    _isMobileView.setBinding([&c] { return c.layout.isMobileViewProvider.value(); });
    // This binding and the next two read through a cell that a Watch member holds, so the member
    // must live as long as the binding.
    _contentWidth.setBinding([cell = _contentWidthCell.get()] { return cell->value(); });
    _isStart.setBinding([cell = _isStartCell.get()] { return cell->value(); });
    _isLoggedIn.setBinding([cell = _isLoggedInCell.get()] { return cell->value(); });
    _isInit.setBinding([&c] { return c.app.initProvider.value(); });
    _coreStatus.setBinding([&c] { return static_cast<int>(c.app.coreStatusProvider.value()); });
    _currentPage.setBinding([&c] { return static_cast<int>(c.app.currentPageLabelProvider.value()); });
}

AppStateQml::~AppStateQml() = default;

void AppStateQml::setViewSize(double width, double height) {
    // Written to the container's cell, not to _viewWidth: assigning a bound property would remove
    // its binding.
    _container.app.viewSizeProvider.set(QSizeF(width, height));
}
