/*
 * Exposes application state to QML through properties backed by bindable members, whose bindings
 * the constructor sets from cells of the container. A changed value reaches QML through the
 * member's binding and its change signal, with no setter in between. Three of the layout cells are
 * held through Watch handles for as long as the object lives. The one write, setViewSize, goes to
 * the container and leaves the members alone.
 */
#pragma once

// The state cells QML reads, as bindable properties of one object, and the
// few writes views make. Made over a state container; the root view receives
// it as its `appState`. Per-row lookups come from the row models instead.

#include "enum/enums.h"
#include "providers/cells/derived_cell.h"

#include <QObject>
#include <QProperty>
#include <QtQml/qqmlregistration.h>

class StateContainer;

// QML knows the type as AppState and cannot create it, as it has nothing to show without a
// container. No property has a WRITE accessor, so QML cannot assign one and so lose its binding.
class AppStateQml final : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(AppState)
    QML_UNCREATABLE("made with the state container")
    Q_DISABLE_COPY_MOVE(AppStateQml)
    Q_PROPERTY(double viewWidth READ viewWidth NOTIFY viewWidthChanged BINDABLE bindableViewWidth)
    Q_PROPERTY(int viewMode READ viewMode NOTIFY viewModeChanged BINDABLE bindableViewMode)
    Q_PROPERTY(bool isMobileView READ isMobileView NOTIFY isMobileViewChanged BINDABLE bindableIsMobileView)
    Q_PROPERTY(double contentWidth READ contentWidth NOTIFY contentWidthChanged BINDABLE bindableContentWidth)
    Q_PROPERTY(bool isStart READ isStart NOTIFY isStartChanged BINDABLE bindableIsStart)
    Q_PROPERTY(bool isLoggedIn READ isLoggedIn NOTIFY isLoggedInChanged BINDABLE bindableIsLoggedIn)
    Q_PROPERTY(bool isInit READ isInit NOTIFY isInitChanged BINDABLE bindableIsInit)
    Q_PROPERTY(int coreStatus READ coreStatus NOTIFY coreStatusChanged BINDABLE bindableCoreStatus)
    Q_PROPERTY(int currentPage READ currentPage NOTIFY currentPageChanged BINDABLE bindableCurrentPage)

public:
    // The container is kept by reference and read by the bindings, so it must outlive this object.
    explicit AppStateQml(StateContainer &container, QObject *parent = nullptr);
    ~AppStateQml() override;

    [[nodiscard]] StateContainer &container() const { return _container; }

    [[nodiscard]] double viewWidth() const { return _viewWidth; }
    // The cell's enum value as a plain number, like coreStatus and currentPage; renumbering such
    // an enum changes what QML receives.
    [[nodiscard]] int viewMode() const { return _viewMode; }
    [[nodiscard]] bool isMobileView() const { return _isMobileView; }
    [[nodiscard]] double contentWidth() const { return _contentWidth; }
    [[nodiscard]] bool isStart() const { return _isStart; }
    [[nodiscard]] bool isLoggedIn() const { return _isLoggedIn; }
    [[nodiscard]] bool isInit() const { return _isInit; }
    [[nodiscard]] int coreStatus() const { return _coreStatus; }
    [[nodiscard]] int currentPage() const { return _currentPage; }
    // Lets other bindings attach to the member directly. Setting a value or a binding through it
    // would replace the binding the constructor installed; the same goes for the accessors below.
    QBindable<double> bindableViewWidth() { return &_viewWidth; }
    QBindable<int> bindableViewMode() { return &_viewMode; }
    QBindable<bool> bindableIsMobileView() { return &_isMobileView; }
    QBindable<double> bindableContentWidth() { return &_contentWidth; }
    QBindable<bool> bindableIsStart() { return &_isStart; }
    QBindable<bool> bindableIsLoggedIn() { return &_isLoggedIn; }
    QBindable<bool> bindableIsInit() { return &_isInit; }
    QBindable<int> bindableCoreStatus() { return &_coreStatus; }
    QBindable<int> bindableCurrentPage() { return &_currentPage; }

    // The content's size as the root view measured it.
    Q_INVOKABLE void setViewSize(double width, double height);

Q_SIGNALS:
    // Emitted by the bindable member itself when its value changes, so nothing has to emit it by
    // hand; the signals below work the same way.
    void viewWidthChanged();
    void viewModeChanged();
    void isMobileViewChanged();
    void contentWidthChanged();
    void isStartChanged();
    void isLoggedInChanged();
    void isInitChanged();
    void coreStatusChanged();
    void currentPageChanged();

private:
    StateContainer &_container;
    // The handles are declared before the bindable members and so destroyed after them, because
    // three bindings keep raw pointers taken from them.
    Watch<Derived<double>> _contentWidthCell;
    Watch<Derived<bool>> _isStartCell;
    Watch<Derived<bool>> _isLoggedInCell;

    // The last argument is the signal sent on a change, and has to be the one the matching
    // Q_PROPERTY names as NOTIFY.
    Q_OBJECT_BINDABLE_PROPERTY(AppStateQml, double, _viewWidth, &AppStateQml::viewWidthChanged)
    Q_OBJECT_BINDABLE_PROPERTY(AppStateQml, int, _viewMode, &AppStateQml::viewModeChanged)
    Q_OBJECT_BINDABLE_PROPERTY(AppStateQml, bool, _isMobileView, &AppStateQml::isMobileViewChanged)
    Q_OBJECT_BINDABLE_PROPERTY(AppStateQml, double, _contentWidth, &AppStateQml::contentWidthChanged)
    Q_OBJECT_BINDABLE_PROPERTY(AppStateQml, bool, _isStart, &AppStateQml::isStartChanged)
    Q_OBJECT_BINDABLE_PROPERTY(AppStateQml, bool, _isLoggedIn, &AppStateQml::isLoggedInChanged)
    Q_OBJECT_BINDABLE_PROPERTY(AppStateQml, bool, _isInit, &AppStateQml::isInitChanged)
    Q_OBJECT_BINDABLE_PROPERTY(AppStateQml, int, _coreStatus, &AppStateQml::coreStatusChanged)
    Q_OBJECT_BINDABLE_PROPERTY(AppStateQml, int, _currentPage, &AppStateQml::currentPageChanged)
};
