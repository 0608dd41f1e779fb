#pragma once

// What the providers sheet asks of the program beyond the providers it shows,
// and the controller's side of it. Work started here runs on after the sheet
// closes: it holds nothing of the sheet.

#include "models/common/dialog_records.h"
#include "models/core/external_provider.h"

#include <QList>

#include <QCoroTask>

class AppController;
class FilePicker;

class ProviderSheetActions {
public:
    virtual ~ProviderSheetActions() = default;
    // Every provider at once; each failure as a message (see updateAllProviders).
    virtual QCoro::Task<QList<UpdatingMessage>> updateAll(QList<ExternalProvider> providers) = 0;
    // One provider the engine downloads; its failure is shown in a dialog.
    virtual void sync(ExternalProvider provider) = 0;
    // The provider's content from a file the user picks; a failure is shown
    // in a dialog.
    virtual void upload(ExternalProvider provider) = 0;
};

class ControllerProviderSheetActions final : public ProviderSheetActions {
public:
    // Files are picked through `picker` (none: nothing is picked, the groups
    // are refreshed all the same).
    ControllerProviderSheetActions(AppController &c, FilePicker *picker) : _c(c), _picker(picker) {}

    QCoro::Task<QList<UpdatingMessage>> updateAll(QList<ExternalProvider> providers) override;
    void sync(ExternalProvider provider) override;
    void upload(ExternalProvider provider) override;

private:
    AppController &_c;
    FilePicker *_picker;
};
