#pragma once

// The "proxy" channel's native side over a registry file in a temporary
// folder, and helpers to read and set that registry from a test.

#include "common/system_proxy/proxy.h"
#include "platform/file_registry.h"
#include "platform/proxy_channel/system_proxy_channel.h"
#include "platform/system_proxy_registry.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

inline void PrintTo(const InternetSettings &s, std::ostream *os) {
    *os << "{" << (s.proxyEnable ? std::to_string(*s.proxyEnable) : "-") << ", "
        << (s.proxyServer ? s.proxyServer->toStdString() : "-") << ", "
        << (s.proxyOverride ? s.proxyOverride->toStdString() : "-") << "}";
}

struct RegistryFile {
    pelko::testing::TempDir dir;
    QString path = QString::fromStdString((dir / "registry.json").string());
    std::shared_ptr<FileRegistry> registry = std::make_shared<FileRegistry>(path);

    InternetSettings now() const {
        const auto s = readInternetSettings(*registry);
        EXPECT_TRUE(s.ok()) << (s.ok() ? "" : s.error().message.toStdString());
        return s ? *s : InternetSettings{};
    }
    void set(const InternetSettings &s) {
        const QString key = SystemProxyRegistry::internetSettingsKey();
        auto write = [&key](const QString &name, auto value) {
            if (value) return RegistryWrite{key, name, *value};
            return RegistryWrite{key, name, std::monostate{}};
        };
        ASSERT_TRUE(registry
                        ->writeValues({write(QStringLiteral("ProxyEnable"), s.proxyEnable),
                                       write(QStringLiteral("ProxyServer"), s.proxyServer),
                                       write(QStringLiteral("ProxyOverride"), s.proxyOverride)})
                        .ok());
    }
};

// The channel installed as the handler of "proxy" and the facade in place.
struct ChannelFixture : RegistryFile {
    ChannelFixture() {
        channel.install();
        installProxy();
    }
    SystemProxyChannel channel{registry, nullptr};
};
