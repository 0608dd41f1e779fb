#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

// The platform channel "pelkovpn/region_network". The native side answers the
// method "current" with the kind of the active network.
class RegionNetworkChannel {
public:
    virtual ~RegionNetworkChannel() = default;
    // The method's answer; none when the native side has no answer for it.
    virtual QCoro::Task<std::optional<QString>> invoke(QString method) = 0;
};

// The channel in use; by default this platform's native side.
[[nodiscard]] std::shared_ptr<RegionNetworkChannel> regionNetworkChannel();
// Replaces the channel (nullptr restores the native side).
void setRegionNetworkChannel(std::shared_ptr<RegionNetworkChannel> channel);

// "wifi", "cellular" or "ethernet" as the channel reports it; "unknown" for any
// other answer, a failure, or no answer within `limit`.
QCoro::Task<QString> collectRegionNetworkType(std::chrono::milliseconds limit = std::chrono::milliseconds(120));
