#pragma once

// The proxies page's services: made once with the application, they make the
// model of each opening of the page, so the page itself holds no wiring.

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

class AppController;
class FilePicker;
class ProviderSheetActions;
class ProxiesPage;
class ProxiesPageActions;

class ProxiesServices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_MOC_INCLUDE("views/proxies/proxies_page.h")

public:
    // Provider files are picked through `picker` (none: nothing is picked).
    explicit ProxiesServices(AppController &controller, FilePicker *picker, QObject *parent = nullptr);
    ~ProxiesServices() override;

    // The model of one opening of the page; the page owns it and destroys it
    // when it closes.
    Q_INVOKABLE ProxiesPage *createProxiesPage();

private:
    AppController &_controller;
    // What every opening of the page, and of its providers sheet, does.
    std::unique_ptr<ProxiesPageActions> _actions;
    std::unique_ptr<ProviderSheetActions> _providerActions;
};
