#pragma once

// What the engine was last configured with, as the scheduler binds to it: the
// apply generation, the identity manifest of the applied subscription and the
// SHA-256 of the exact configuration bytes written for the engine. From
// beginApply until the matching commit there is neither, and a later
// beginApply turns an earlier apply's commit into a no-op.
//
// The manifest is the first line of a subscription file: a comment holding a
// base64 JSON document that binds proxy names to server node and route ids,
// sealed with the digest of the rest of the file. Only bindings whose proxy
// reached the applied configuration unchanged are kept, so a proxy altered by
// a rule override or a user script loses its binding.

#include "common/json.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

struct SchedulerProxyIdentity {
    QString nodeId;
    std::optional<QString> routeId;

    friend bool operator==(const SchedulerProxyIdentity &, const SchedulerProxyIdentity &) = default;
};

// The bound proxies' definitions as the engine read them from the subscription
// (its getConfig answer), by proxy name. They are copied before the
// configuration build or a user script can change the answer, so the
// subscription's YAML is never parsed a second time in the client.
using SchedulerBoundDefinitions = std::unordered_map<std::string, Json>;

struct SchedulerIdentityManifest {
    static constexpr qsizetype kMaxPayloadBytes = 131072;
    static constexpr int kMaxBindings = 2048;
    static constexpr qint64 kMaxSubscriptionBytes = 8388608;

    QString id;  // SHA-256 of the decoded payload
    QString contentSha256;
    qint64 registryRevision = 0;
    qint64 observedAt = 0;
    // Proxy name to identity, in payload order.
    std::vector<std::pair<QString, SchedulerProxyIdentity>> bindings;

    friend bool operator==(const SchedulerIdentityManifest &, const SchedulerIdentityManifest &) = default;

    // The header text at the start of a subscription file.
    static const QString &headerPrefix();  // "# pelko-scheduler-identity-v2: "
    [[nodiscard]] static std::optional<SchedulerIdentityManifest> parse(const QString &fileText);
    // The same over the file's UTF-8 bytes, which must be valid UTF-8.
    [[nodiscard]] static std::optional<SchedulerIdentityManifest> parseUtf8(QByteArrayView fileBytes);

    // The definitions of the bound proxies in the engine's reading of the
    // subscription; none when its "proxies" is not a list of maps with
    // distinct text names.
    [[nodiscard]] std::optional<SchedulerBoundDefinitions> boundDefinitions(const Json &subscription) const;
    // The bindings whose proxy has the same definition in the applied
    // configuration; none when that configuration's "proxies" is not a list of
    // maps with distinct text names.
    [[nodiscard]] static std::optional<SchedulerIdentityManifest>
    keptIn(SchedulerIdentityManifest manifest, const SchedulerBoundDefinitions &bound, const Json &appliedConfig);
    // The same off the UI thread: the applied configuration holds every proxy
    // of the subscription. It is shared, not copied: other workers may read it
    // at the same time, none may change it.
    static QCoro::Task<std::optional<SchedulerIdentityManifest>>
    keptInWorker(SchedulerIdentityManifest manifest, SchedulerBoundDefinitions bound,
                 std::shared_ptr<const Json> appliedConfig);

    // The three steps at once: the manifest of the subscription file text,
    // checked against the engine's reading of that file and the applied
    // configuration.
    [[nodiscard]] static std::optional<SchedulerIdentityManifest>
    forAppliedConfig(const QString &fileText, const Json &subscription, const Json &appliedConfig);
};

// The file as UTF-8 text; "" without a path, above 8 MiB, or unreadable.
[[nodiscard]] QString readSchedulerSubscription(const std::optional<QString> &path);
// The manifest of the file read as above, without turning megabytes of YAML
// into text; none where that text would be "" or holds no valid manifest.
[[nodiscard]] std::optional<SchedulerIdentityManifest> readSchedulerManifest(const std::optional<QString> &path);

// Maps compared key by key whatever their order, lists item by item.
[[nodiscard]] bool sameJsonValue(const Json &a, const Json &b);

class SchedulerIdentityState {
public:
    // Forgets the manifest and digest and starts a new generation.
    qint64 beginApply();
    // Records the manifest and the digest of the configuration bytes (64
    // lower-case hexadecimal digits, taken where the bytes were made: they run
    // to megabytes) when the generation is still the current one.
    void commit(qint64 generation, std::optional<SchedulerIdentityManifest> manifest, QString configSha256);

    [[nodiscard]] qint64 generation() const { return _generation; }
    // 64 lower-case hexadecimal digits, none during an apply or before one.
    [[nodiscard]] const std::optional<QString> &appliedConfigSha256() const { return _appliedSha256; }
    [[nodiscard]] const std::optional<SchedulerIdentityManifest> &manifest() const { return _manifest; }

private:
    qint64 _generation = 0;
    std::optional<QString> _appliedSha256;
    std::optional<SchedulerIdentityManifest> _manifest;
};
