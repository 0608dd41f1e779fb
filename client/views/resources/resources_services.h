#pragma once

// The resources page's services, made once with the home screen: each
// opening of the page gets a page object of its own.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

class AppController;
class GeoDataSource;
class ResourcesPage;
template <class T>
class StateCell;
struct ClashConfig;

class ResourcesServices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_MOC_INCLUDE("views/resources/resources_page.h")

public:
    ResourcesServices(GeoDataSource &source, StateCell<ClashConfig> &patch, QString homeDir, QObject *parent = nullptr);
    // Over the controller's engine link, engine patch and message dialog.
    static std::unique_ptr<ResourcesServices> forController(AppController &c, QObject *parent = nullptr);
    ~ResourcesServices() override;

    // Owned by the page that asked; it destroys the object when it goes.
    Q_INVOKABLE ResourcesPage *createResourcesPage();

private:
    std::unique_ptr<GeoDataSource> _ownSource;
    GeoDataSource &_source;
    StateCell<ClashConfig> &_patch;
    QString _homeDir;
};
