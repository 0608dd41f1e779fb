/*
 * Names the current network type as "wifi", "cellular", "ethernet" or "unknown".
 * collectRegionNetworkType asks the channel in the shared slot under a time limit, and a timeout,
 * an exception or an unexpected answer all end as "unknown". The native channel is created on
 * first request unless another was set before.
 */
#include "common/antiblock/region_network.h"

#include "common/caught.h"
#include "common/future_ext.h"

#include <QNetworkInformation>

using namespace Qt::StringLiterals;

namespace {

// The native side on this platform: the network information backend's
// transport medium.
class NativeRegionNetworkChannel final : public RegionNetworkChannel {
public:
    QCoro::Task<std::optional<QString>> invoke(QString method) override {
        if (method != u"current") co_return std::nullopt;
        // instance() stays null until a backend is loaded, so loading is tried only then.
        if (!QNetworkInformation::instance() &&
            !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::TransportMedium))
            co_return u"unknown"_s;
        const auto *info = QNetworkInformation::instance();
        if (!info) co_return u"unknown"_s;
        switch (info->transportMedium()) {
        case QNetworkInformation::TransportMedium::WiFi:
            co_return u"wifi"_s;
        case QNetworkInformation::TransportMedium::Cellular:
            co_return u"cellular"_s;
        case QNetworkInformation::TransportMedium::Ethernet:
            co_return u"ethernet"_s;
        default:
            co_return u"unknown"_s;
        }
    }
};

std::shared_ptr<RegionNetworkChannel> &slot() {
    static std::shared_ptr<RegionNetworkChannel> channel;
    return channel;
}

}  // namespace

std::shared_ptr<RegionNetworkChannel> regionNetworkChannel() {
    // Setting a null channel therefore brings the native one back on the next request.
    if (!slot()) slot() = std::make_shared<NativeRegionNetworkChannel>();
    return slot();
}

void setRegionNetworkChannel(std::shared_ptr<RegionNetworkChannel> channel) { slot() = std::move(channel); }

QCoro::Task<QString> collectRegionNetworkType(std::chrono::milliseconds limit) {
    // The channel is held for as long as the call runs, even past the time limit.
    auto ask = [](std::shared_ptr<RegionNetworkChannel> channel) -> QCoro::Task<QString> {
        // The channel is a parameter because parameters live in the coroutine frame; a capture
        // would be gone once this temporary lambda is destroyed.
        auto invoked = channel->invoke(u"current"_s);
        const auto answer = co_await invoked;
        co_return answer.value_or(QString());
    }(regionNetworkChannel());
    QString answer;
    try {
        // On timeout the callback supplies an empty text, which the final check turns into
        // "unknown".
        auto bounded = FutureExt::withTimeout<QString>(std::move(ask), limit, [] { return QString(); });
        answer = co_await bounded;
    } catch (...) {
        logCaught(u"[GW] network type lookup failed"_s);
        answer.clear();
    }
    // A channel set from outside may answer with any text, so only the three known words pass.
    if (answer == u"wifi" || answer == u"cellular" || answer == u"ethernet") co_return answer;
    co_return u"unknown"_s;
}
