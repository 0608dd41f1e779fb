#pragma once

// The current user's system proxy as the registry holds it (the Internet
// Settings values ProxyEnable, ProxyServer and ProxyOverride), and the
// client's claim on it. Whatever the client replaces when it points the
// system proxy at its mixed port is remembered under the client's own key, in
// the same write, and put back when the client lets go: the user's own proxy
// (a company proxy, say) survives a connect and a disconnect, and a crash
// guard that outlives the client can put it back too. A setting that is not
// the client's own (someone changed it meanwhile) is never touched on release.

#include "common/result.h"
#include "platform/registry.h"

#include <QList>
#include <QString>

#include <optional>

struct InternetSettings {
    std::optional<quint32> proxyEnable;  // absent reads as 0
    std::optional<QString> proxyServer;
    std::optional<QString> proxyOverride;

    [[nodiscard]] quint32 enable() const { return proxyEnable.value_or(0); }
    [[nodiscard]] QString server() const { return proxyServer.value_or(QString()); }
    bool operator==(const InternetSettings &) const = default;
};

// The current values and whether they are the client's: enabled and pointing
// at the server the client recorded when it set them.
struct SystemProxyState {
    InternetSettings settings;
    std::optional<QString> claimedServer;  // the client's record, none when it holds no claim
    [[nodiscard]] bool isClients() const {
        return claimedServer && settings.enable() == 1 && settings.proxyServer == claimedServer;
    }
};

enum class ProxyRelease {
    restored,  // the client's setting was replaced by what it had replaced
    notOwn,    // the setting was not the client's; left as it is
};

class SystemProxyRegistry {
public:
    // "Software\Microsoft\Windows\CurrentVersion\Internet Settings"
    [[nodiscard]] static QString internetSettingsKey();
    // The client's record of its claim.
    [[nodiscard]] static QString claimKey();

    explicit SystemProxyRegistry(Registry &registry) : _registry(registry) {}

    // "127.0.0.1:<port>": no scheme, no protocol prefix.
    [[nodiscard]] static QString serverFor(int port);
    // The bypass list as the ProxyOverride text, in the given order.
    [[nodiscard]] static QString overrideFor(const QList<QString> &bypass);

    // Points the system proxy at the port with the bypass list, remembering
    // what it replaces unless that is already the client's own setting (or
    // would point at this very port, which must never come back on release).
    // Answers the values read back afterwards.
    // The claim records the claiming process (`owner`, this one by default), so
    // a crash guard can tell its client's claim after the port has moved.
    [[nodiscard]] Result<InternetSettings, RegistryError> claim(int port, const QList<QString> &bypass,
                                                                std::optional<qint64> owner = std::nullopt);

    // When the system proxy is still the client's own, puts back exactly what
    // the claim replaced (absent values removed) and forgets the claim; a
    // claim whose setting someone else replaced is forgotten without a change.
    // With `port`, a claim for another port is left alone.
    [[nodiscard]] Result<ProxyRelease, RegistryError> release(std::optional<int> port = std::nullopt);

    // The crash guard's release once the client `owner` has ended: that
    // client's claim whatever port it points at now; a claim that records no
    // owner only when it is for `port`. Another client's claim stays.
    [[nodiscard]] Result<ProxyRelease, RegistryError> releaseFor(qint64 owner, int port);
    // The process that made the current claim, when it was recorded.
    [[nodiscard]] std::optional<qint64> claimOwner() const;

    [[nodiscard]] Result<SystemProxyState, RegistryError> state() const;

    // What a desktop mirror replaced, kept with the claim (and dropped with it).
    [[nodiscard]] Result<void, RegistryError> setDesktopSnapshot(const QString &snapshot);
    [[nodiscard]] std::optional<QString> desktopSnapshot() const;

private:
    Registry &_registry;
};

// Absent values read as absent; a value of the wrong type or a registry that
// cannot be read fails.
[[nodiscard]] Result<InternetSettings, RegistryError> readInternetSettings(const Registry &registry);
