#pragma once

// What the providers sheet does with the engine: update every provider at
// once, collecting each failure as a message, and load a provider from a file
// the user picked. The provider's path comes from subscription text, so the
// file is written only inside the providers folder, never through a link that
// leads out of it, and it replaces the old file only once the engine has
// accepted its content; until then the old file stays as it was.

#include "models/common/dialog_records.h"
#include "models/core/external_provider.h"
#include "common/result.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <QCoroTask>

#include <memory>

class AppController;

// The engine and the application state as the actions need them.
class ProviderActionsPort {
public:
    virtual ~ProviderActionsPort() = default;
    // "" on success (the provider read back and stored), else the engine's message.
    virtual QCoro::Task<QString> updateProvider(ExternalProvider provider) = 0;
    // "" when the engine took the content, else its reply.
    virtual QCoro::Task<QString> sideLoad(QString name, QString data) = 0;
    // Reads the provider from the engine into the provider list.
    virtual QCoro::Task<> readBack(QString name) = 0;
    // The debounced refresh of the groups.
    virtual void refreshGroups() = 0;

    // The engine and state of the application's controller.
    [[nodiscard]] static std::unique_ptr<ProviderActionsPort> forController(AppController &c);
};

// Every provider's update runs at the same time. A failure, returned or
// thrown, becomes a message in the order the updates finished; the groups
// are refreshed in every case.
QCoro::Task<QList<UpdatingMessage>> updateAllProviders(ProviderActionsPort &port, QList<ExternalProvider> providers);

enum class UploadRefusal { noPath, outsideFolder, notText, unwritable, rejected };

struct UploadError {
    UploadRefusal refusal = UploadRefusal::rejected;
    QString message;  // what the user is told
};

// Writes `bytes` as the provider's file and hands them to the engine, then
// reads the provider back. The groups are refreshed in every case.
QCoro::Task<Result<void, UploadError>> uploadProviderFile(ProviderActionsPort &port, ExternalProvider provider,
                                                          QByteArray bytes, QString providersRoot);
