#pragma once

// Makes the model of each opening of the emergency recovery page; the page
// owns it and destroys it when it closes.

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

class RescueBackend;
class RescueImportModel;

class RescueServices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the home services")
    Q_MOC_INCLUDE("views/rescue_import/rescue_import_model.h")

public:
    // `clipboardText`: none reads the system clipboard.
    explicit RescueServices(RescueBackend &backend, std::function<QString()> clipboardText = {},
                            QObject *parent = nullptr);
    ~RescueServices() override;

    Q_INVOKABLE RescueImportModel *createPage();

private:
    RescueBackend &_backend;
    std::function<QString()> _clipboardText;
};
