/*
 * Points the Internet Settings proxy values at a local port and later puts back what stood there.
 * claim() saves the replaced values, records the client's server and sets the new values in a
 * single writeValues() call; release() restores and forgets in a single call too. Both first read
 * state(), whose isClients() decides whether the live setting is still the client's. All of this
 * state lives in the registry, not in the object, so another instance over the same registry can
 * release a claim.
 */
#include "platform/system_proxy_registry.h"

#include <QStringList>

using namespace Qt::StringLiterals;

QString SystemProxyRegistry::internetSettingsKey() {
    return u"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings"_s;
}

QString SystemProxyRegistry::claimKey() { return u"Software\\PelkoVPN\\SystemProxy"_s; }

namespace {

const QString kEnable = u"ProxyEnable"_s;
const QString kServer = u"ProxyServer"_s;
const QString kOverride = u"ProxyOverride"_s;

// The claim: the server the client set, and the three values it replaced
// ("Replaced" + value name; an absent one was absent).
const QString kClaimServer = u"Server"_s;
const QString kReplacedPrefix = u"Replaced"_s;
const QString kDesktop = u"Desktop"_s;

using Kind = RegistryError::Kind;

// Turns an absent value into a successful empty optional. Other errors pass through, so an
// unreadable value is not mistaken for an absent one and later restored as a removal.
template <class T>
Result<std::optional<T>, RegistryError> optionalValue(Result<T, RegistryError> r) {
    if (r) return std::optional<T>(r.value());
    if (r.error().kind == Kind::notFound) return std::optional<T>();
    return r.error();
}

// An empty prefix reads the live values; with "Replaced" the same code reads the saved ones, such
// as "ReplacedProxyEnable".
Result<InternetSettings, RegistryError> readSettings(const Registry &registry, const QString &key,
                                                     const QString &prefix) {
    const auto enable = optionalValue(registry.readDword(key, prefix + kEnable));
    if (!enable) return enable.error();
    const auto server = optionalValue(registry.readString(key, prefix + kServer));
    if (!server) return server.error();
    const auto bypass = optionalValue(registry.readString(key, prefix + kOverride));
    if (!bypass) return bypass.error();
    return InternetSettings{*enable, *server, *bypass};
}

// An empty optional becomes a monostate write, which removes the value, so nothing stale stays
// behind where there was no value before.
RegistryWrite dword(const QString &key, const QString &name, std::optional<quint32> v) {
    if (v) return RegistryWrite{key, name, *v};
    return RegistryWrite{key, name, std::monostate{}};
}

RegistryWrite text(const QString &key, const QString &name, const std::optional<QString> &v) {
    if (v) return RegistryWrite{key, name, *v};
    return RegistryWrite{key, name, std::monostate{}};
}

// Must use the same key, prefix and names as readSettings(), or release() would not find what
// claim() saved.
QList<RegistryWrite> settingsWrites(const QString &key, const QString &prefix, const InternetSettings &s) {
    return {dword(key, prefix + kEnable, s.proxyEnable), text(key, prefix + kServer, s.proxyServer),
            text(key, prefix + kOverride, s.proxyOverride)};
}

// The empty settings hold three absent values, so settingsWrites() yields three removals here.
QList<RegistryWrite> forgetClaim() {
    const QString k = SystemProxyRegistry::claimKey();
    QList<RegistryWrite> w = settingsWrites(k, kReplacedPrefix, {});
    w.push_back(RegistryWrite{k, kClaimServer, std::monostate{}});
    w.push_back(RegistryWrite{k, kDesktop, std::monostate{}});
    return w;
}

}  // namespace

Result<InternetSettings, RegistryError> readInternetSettings(const Registry &registry) {
    return readSettings(registry, SystemProxyRegistry::internetSettingsKey(), QString());
}

QString SystemProxyRegistry::serverFor(int port) { return u"127.0.0.1:"_s + QString::number(port); }

// "a" and "b" give "a;b". An empty list gives an empty string, which claim() writes as a value
// rather than removing it.
QString SystemProxyRegistry::overrideFor(const QList<QString> &bypass) { return QStringList(bypass).join(u';'); }

Result<SystemProxyState, RegistryError> SystemProxyRegistry::state() const {
    const auto settings = readInternetSettings(_registry);
    if (!settings) return settings.error();
    const auto claimed = optionalValue(_registry.readString(claimKey(), kClaimServer));
    if (!claimed) return claimed.error();
    return SystemProxyState{*settings, *claimed};
}

Result<InternetSettings, RegistryError> SystemProxyRegistry::claim(int port, const QList<QString> &bypass) {
    const auto now = state();
    if (!now) return now.error();
    const QString server = serverFor(port);
    QList<RegistryWrite> writes;
    if (!now->isClients()) {
        InternetSettings replaced = now->settings;
        // Putting this back would point the system at the client's port again.
        if (replaced.enable() == 1 && replaced.proxyServer == server) replaced.proxyEnable = 0;
        writes += settingsWrites(claimKey(), kReplacedPrefix, replaced);
        // A desktop snapshot left from an earlier claim does not belong to this one.
        writes.push_back(RegistryWrite{claimKey(), kDesktop, std::monostate{}});
    }
    writes.push_back(RegistryWrite{claimKey(), kClaimServer, server});
    writes += settingsWrites(internetSettingsKey(), QString(), InternetSettings{1u, server, overrideFor(bypass)});
    if (auto written = _registry.writeValues(writes); !written) return written.error();
    // Read back, not echoed, so the caller can compare. An error here can follow a write that took
    // hold.
    return readInternetSettings(_registry);
}

Result<ProxyRelease, RegistryError> SystemProxyRegistry::release(std::optional<int> port) {
    const auto now = state();
    if (!now) return now.error();
    if (!now->claimedServer) return ProxyRelease::notOwn;
    // Another port's claim is not the caller's to judge.
    if (port && *now->claimedServer != serverFor(*port)) return ProxyRelease::notOwn;
    const bool own = now->isClients();
    QList<RegistryWrite> writes;
    if (own) {
        // Read before anything is written: on failure the claim and the live setting are both
        // unchanged.
        const auto replaced = readSettings(_registry, claimKey(), kReplacedPrefix);
        if (!replaced) return replaced.error();
        writes += settingsWrites(internetSettingsKey(), QString(), *replaced);
    }
    // A claim whose setting is gone is over as well.
    writes += forgetClaim();
    if (auto written = _registry.writeValues(writes); !written) return written.error();
    return own ? ProxyRelease::restored : ProxyRelease::notOwn;
}

// Call this after claim(), since a fresh claim removes the snapshot in its own write.
Result<void, RegistryError> SystemProxyRegistry::setDesktopSnapshot(const QString &snapshot) {
    return _registry.writeValues({RegistryWrite{claimKey(), kDesktop, snapshot}});
}

// Any read failure, not just an absent value, answers none.
std::optional<QString> SystemProxyRegistry::desktopSnapshot() const {
    const auto v = _registry.readString(claimKey(), kDesktop);
    if (!v) return std::nullopt;
    return v.value();
}
