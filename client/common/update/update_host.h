#pragma once

// What the update checker asks of the application: the signed version
// question, the dialogs and notices, and the start of the installer with the
// exit that follows. The program's is ProgramUpdateHost.

#include "common/antiblock/gw_error.h"
#include "common/antiblock/gw_result.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

struct UpdateQuestion {
    QString title;
    QString body;
    QString confirm;
    std::optional<QString> cancel;  // none: no cancel button
    bool dismissible = true;        // closed by a tap outside
};

// One open progress dialog; destroying the handle closes exactly that dialog.
class UpdateProgressView {
public:
    virtual ~UpdateProgressView() = default;
    // 0 to 1; negative: no total known.
    virtual void setValue(double value) = 0;
};

class UpdateHost {
public:
    virtual ~UpdateHost() = default;

    virtual QCoro::Task<GwOutcome<GwResult>> checkVersion(QString locale) = 0;
    [[nodiscard]] virtual QString localeName() const = 0;
    // True for the confirm button, false for cancel, none when dismissed.
    virtual QCoro::Task<std::optional<bool>> ask(UpdateQuestion question) = 0;
    virtual void notify(const QString &text) = 0;
    // None while no view can show one. `onCancel` runs on the cancel button.
    [[nodiscard]] virtual std::unique_ptr<UpdateProgressView>
    showProgress(const QString &title, const QString &cancelText, std::function<void()> onCancel) = 0;
    // A new folder of its own (0700) for one attempt; empty on failure.
    [[nodiscard]] virtual QString newScratchFolder() = 0;
    [[nodiscard]] virtual bool startDetached(const QString &program) = 0;
    // The application's exit sequence, not waited for.
    virtual void exitApplication() = 0;
};
