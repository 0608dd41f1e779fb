#pragma once

// What the home frame works with: the dashboard's signals it answers, the
// diagnostics page it opens, the update checker's dialogs it hosts, and each
// page's own object, which the frame hands the page it shows by the page's
// name. No page sees this object: a page takes only its own.

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

class DashboardServices;
class DiagnosticsServices;
class UpdateDialogs;

class HomeServices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_MOC_INCLUDE("views/dashboard/frame/dashboard_services.h")
    Q_MOC_INCLUDE("views/diagnostics/diagnostics_services.h")
    Q_MOC_INCLUDE("views/update/update_dialogs.h")
    Q_PROPERTY(DashboardServices *dashboard READ dashboard CONSTANT)
    Q_PROPERTY(UpdateDialogs *updateDialogs READ updateDialogs CONSTANT)
    Q_PROPERTY(DiagnosticsServices *diagnostics READ diagnostics CONSTANT)

public:
    struct Parts {
        DashboardServices &dashboard;
        // The object each page takes, by the page's name; null for a page
        // whose screen this build does not have.
        std::function<QObject *(const QString &)> pages;
        // Optional: where missing, the update checker's dialogs never open
        // and the diagnostics page is never offered.
        UpdateDialogs *updateDialogs = nullptr;
        DiagnosticsServices *diagnostics = nullptr;
    };
    explicit HomeServices(Parts parts, QObject *parent = nullptr);

    [[nodiscard]] DashboardServices *dashboard() const { return &_parts.dashboard; }
    [[nodiscard]] UpdateDialogs *updateDialogs() const { return _parts.updateDialogs; }
    [[nodiscard]] DiagnosticsServices *diagnostics() const { return _parts.diagnostics; }
    // The object the page named `page` takes (the navigation's page names).
    Q_INVOKABLE QObject *pageServices(const QString &page) const;

private:
    Parts _parts;
};
