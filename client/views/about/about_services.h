#pragma once

// What the about page works with: its own model, the diagnostics page its
// hidden gate opens (none where the build has no probes) and the update check
// the user starts (none while the client has no update checker).

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class AboutModel;
class DiagnosticsServices;
class StateContainer;

class AboutServices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_DISABLE_COPY_MOVE(AboutServices)
    Q_MOC_INCLUDE("views/about/about_model.h")
    Q_MOC_INCLUDE("views/diagnostics/diagnostics_services.h")
    Q_PROPERTY(AboutModel *model READ model CONSTANT)
    Q_PROPERTY(DiagnosticsServices *diagnostics READ diagnostics CONSTANT)
    // Whether the manual update check has a checker to run.
    Q_PROPERTY(bool canCheckUpdate READ canCheckUpdate CONSTANT)

public:
    struct Parts {
        // What the model reads.
        StateContainer &container;
        DiagnosticsServices *diagnostics = nullptr;
        // Reports its own result.
        std::function<void()> checkUpdate{};
    };
    explicit AboutServices(Parts parts, QObject *parent = nullptr);
    ~AboutServices() override;

    [[nodiscard]] AboutModel *model() const { return _model.get(); }
    [[nodiscard]] DiagnosticsServices *diagnostics() const { return _parts.diagnostics; }
    [[nodiscard]] bool canCheckUpdate() const { return bool(_parts.checkUpdate); }
    Q_INVOKABLE void checkUpdate() const;

private:
    Parts _parts;
    std::unique_ptr<AboutModel> _model;
};
