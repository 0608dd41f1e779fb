#include "common/request/request_targets.h"

#include "common/antiblock/network_targets.h"
#include "common/json.h"

#include <QFile>

#include <optional>

#include <nlohmann/json.hpp>

namespace {

RequestTargets loadInitial() {
    RequestTargets t = RequestTargets::builtIn();
    if (!NetworkTargets::overridesAllowed()) return t;
    const QString path = qEnvironmentVariable("PELKO_NETWORK_OVERRIDES");
    if (path.isEmpty()) return t;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || !t.applyOverrides(f.read(1 << 20)))
        qWarning("[Request] network override file unreadable; built-in IP-check addresses kept");
    return t;
}

RequestTargets &slot() {
    static RequestTargets targets = loadInitial();
    return targets;
}

}  // namespace

const RequestTargets &RequestTargets::current() { return slot(); }

void RequestTargets::install(const RequestTargets &targets) { slot() = targets; }

bool RequestTargets::applyOverrides(const QByteArray &json) {
    const nlohmann::json j = pelko::json::parseOrDiscarded<nlohmann::json>(json);
    if (!j.is_object()) return false;
    std::optional<std::array<QString, ipServiceCount>> urls;
    if (j.contains("ipCheckUrls")) {
        const auto &list = j["ipCheckUrls"];
        if (!list.is_array() || list.size() != size_t(ipServiceCount)) return false;
        urls.emplace();
        for (int i = 0; i < ipServiceCount; ++i) {
            if (!list[size_t(i)].is_string()) return false;
            (*urls)[size_t(i)] = QString::fromStdString(list[size_t(i)].get<std::string>());
        }
    }
    const auto text = [&j](const char *key, std::optional<QString> &out) {
        if (!j.contains(key)) return true;
        if (!j[key].is_string()) return false;
        out = QString::fromStdString(j[key].get<std::string>());
        return true;
    };
    std::optional<QString> warmUp, delayTest, reachTest, crossCheck;
    if (!text("guestWarmUpUrl", warmUp) || !text("delayTestUrl", delayTest) || !text("reachTestUrl", reachTest) ||
        !text("crossCheckTestUrl", crossCheck))
        return false;
    std::optional<QStringList> probes;
    if (j.contains("probeTargetUrls")) {
        const auto &list = j["probeTargetUrls"];
        if (!list.is_array() || list.empty()) return false;
        probes.emplace();
        for (const auto &url : list) {
            if (!url.is_string()) return false;
            probes->append(QString::fromStdString(url.get<std::string>()));
        }
    }
    if (urls) ipCheckUrls = *urls;
    if (warmUp) guestWarmUpUrl = *warmUp;
    if (delayTest) delayTestUrl = *delayTest;
    if (probes) probeTargetUrls = *probes;
    if (reachTest) reachTestUrl = *reachTest;
    if (crossCheck) crossCheckTestUrl = *crossCheck;
    return true;
}
