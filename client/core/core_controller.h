#pragma once

// The one door to the proxy engine for the rest of the client: picks the
// request, supplies paths and defaults, decodes the reply into records, and
// turns a missing or unreadable reply into a defined value. A reply that
// does not decode is logged and replaced by the default: nothing the engine
// sends can raise into the event loop.

#include "common/json.h"
#include "core/core_selection_epoch.h"
#include "core/data_probe_result.h"
#include "enum/engine_actions.h"
#include "enum/enums.h"
#include "models/common/delay_state.h"
#include "models/core/delay.h"
#include "models/core/external_provider.h"
#include "models/core/params.h"
#include "models/core/proxies_data.h"
#include "models/group.h"
#include "common/result.h"
#include "models/state/compute_groups_state.h"
#include "models/tracker_info.h"
#include "models/traffic.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

class CoreService;

// Builds and sorts the groups of one getProxies answer (in a worker).
using GroupsBuilder = std::function<QCoro::Task<QList<Group>>(ComputeGroupsState)>;

struct CoreControllerOptions {
    // The folder holding "assets/"; empty: the executable's folder.
    QString assetRoot;
    // The engine's home; empty: AppPath's home folder.
    QString homeDir;
    // Runs when the geodata cannot be put in place: the engine must not run
    // without it. Default: the event loop ends with exit code 1.
    std::function<void(int exitCode)> onFatal;
    // Empty: the standard group building in a worker.
    GroupsBuilder buildGroups;
};

class CoreController final {
public:
    using Options = CoreControllerOptions;
    static constexpr int seedingExitCode = 1;

    // The process-wide facade over the process-wide link.
    static CoreController &instance();
    explicit CoreController(CoreService &service, Options options = {});
    CoreController(const CoreController &) = delete;
    CoreController &operator=(const CoreController &) = delete;

    CoreSelectionEpoch selectionEpoch;
    // Set by the scheduler: the engine went away / is ready again.
    std::function<void()> onCoreInvalidate;
    std::function<void()> onCoreReady;

    // ---- engine lifecycle (init, setupConfig and shutdown are replacements) ----
    QCoro::Task<Result<QString>> preload();
    QCoro::Task<bool> init(int version);
    // Copies missing geodata files; a failure ends the client (onFatal) and gives false.
    QCoro::Task<bool> initGeo();
    // Copies missing rule lists; a failure is only logged.
    QCoro::Task<> initRuleset();
    QCoro::Task<bool> isInit();
    [[nodiscard]] bool isCompleted() const;
    // The engine's last end was this client's own shutdown, not a loss.
    [[nodiscard]] bool stoppedHere() const;
    QCoro::Task<QString> setupConfig(SetupParams params);
    QCoro::Task<> shutdown(bool isWait);
    QCoro::Task<> destroy();

    // ---- reading the engine ----
    QCoro::Task<QList<Group>> getProxiesGroups(QString defaultTestUrl, DelayMap delayMap, SelectedMap selectedMap,
                                               ProxiesSortType sortType);
    QCoro::Task<std::optional<QString>> readSelectedProxy(QString groupName);
    // The engine's reading of the profile's file, its rule list under "rules";
    // an engine error comes back as the error's message.
    QCoro::Task<Result<Json>> getConfig(qint64 profileId);
    QCoro::Task<QString> validateConfigWithData(QString data);
    QCoro::Task<Delay> getDelay(QString url, QString proxyName);
    QCoro::Task<DataProbeResult> probeData(QString url, QString proxyName);
    // With a limit, a reply that does not come within it gives empty traffic.
    QCoro::Task<Traffic> getTraffic(bool onlyStatisticsProxy,
                                    std::optional<std::chrono::milliseconds> limit = std::nullopt);
    QCoro::Task<Traffic> getTotalTraffic(bool onlyStatisticsProxy,
                                         std::optional<std::chrono::milliseconds> limit = std::nullopt);
    QCoro::Task<QList<TrackerInfo>> getConnections();
    // The answer's UTF-8 text, for a reader that decodes it in a worker of its
    // own (ConnectionsReply); "" when the engine gave none.
    QCoro::Task<std::string> getConnectionsText();
    QCoro::Task<QList<ExternalProvider>> getExternalProviders();
    QCoro::Task<std::optional<ExternalProvider>> getExternalProvider(QString name);
    QCoro::Task<qint64> getMemory();

    // ---- passed through ----
    QCoro::Task<QString> validateConfig(QString path);
    QCoro::Task<QString> updateConfig(UpdateParams params);
    QCoro::Task<QString> changeProxy(ChangeProxyParams params);
    // Fails with "schedulerPolicy ACK unavailable" when the engine does not answer in time.
    QCoro::Task<Result<QString>> schedulerPolicy(Json policy);
    QCoro::Task<QString> updateGeoData(UpdateGeoDataParams params);
    QCoro::Task<QString> updateExternalProvider(QString name);
    QCoro::Task<QString> sideLoadExternalProvider(QString name, QString data);
    QCoro::Task<QString> deleteFile(QString path);
    // Sent without waiting for the answer.
    void closeConnection(QString id);

    // ---- the operations without data: one per line of enum/engine_actions.h
    // whose facade column is not own (requestGc, crash, startListener, ...) ----
    // clang-format off
#define PELKO_FACADE_DECLARE(wire, operation, kind, facade, name) PELKO_FACADE_DECLARE_##facade(kind, name)
#define PELKO_FACADE_DECLARE_own(kind, name)
#define PELKO_FACADE_DECLARE_same(kind, name) PELKO_FACADE_REPLY_##kind name();
#define PELKO_FACADE_DECLARE_wait(kind, name) QCoro::Task<> name();
#define PELKO_FACADE_DECLARE_detach(kind, name) void name();
#define PELKO_FACADE_DECLARE_fire(kind, name) void name();
#define PELKO_FACADE_REPLY_flag QCoro::Task<bool>
#define PELKO_FACADE_REPLY_text QCoro::Task<QString>
    PELKO_ENGINE_ACTIONS(PELKO_FACADE_DECLARE)
#undef PELKO_FACADE_REPLY_text
#undef PELKO_FACADE_REPLY_flag
#undef PELKO_FACADE_DECLARE_fire
#undef PELKO_FACADE_DECLARE_detach
#undef PELKO_FACADE_DECLARE_wait
#undef PELKO_FACADE_DECLARE_same
#undef PELKO_FACADE_DECLARE_own
#undef PELKO_FACADE_DECLARE
    // clang-format on

private:
    [[nodiscard]] QString homeDir() const;
    [[nodiscard]] QString assetRoot() const;

    CoreService &_interface;
    Options _options;
};
