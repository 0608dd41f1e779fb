#include "common/antiblock/network_targets.h"

#include "common/antiblock/rescue_labels.h"
#include "common/json.h"

#include <QFile>
#include <QMutex>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace {

NetworkTargets loadInitial() {
    NetworkTargets t = NetworkTargets::builtIn();
    if (!NetworkTargets::overridesAllowed()) return t;
    const QString path = qEnvironmentVariable("PELKO_NETWORK_OVERRIDES");
    if (path.isEmpty()) return t;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || !t.applyOverrides(f.read(1 << 20)))
        qWarning("[GW] network override file unreadable or refused; built-in targets kept");
    return t;
}

NetworkTargets &slot() {
    static NetworkTargets targets = loadInitial();
    return targets;
}

}  // namespace

const NetworkTargets &NetworkTargets::current() { return slot(); }

void NetworkTargets::install(const NetworkTargets &targets) { slot() = targets; }

bool NetworkTargets::applyOverrides(const QByteArray &json) {
    nlohmann::json j = pelko::json::parseOrDiscarded<nlohmann::json>(json);
    if (!j.is_object()) return false;
    NetworkTargets t = *this;
    const std::pair<const char *, QString *> texts[] = {
        {"appSecretHex", &t.appSecretHex},
        {"rescueHkdfInfo", &t.rescueHkdfInfo},
        {"rescueAad", &t.rescueAad},
        {"hostA1", &t.hostA1},
        {"hostA2", &t.hostA2},
        {"hostB1", &t.hostB1},
        {"hostB2", &t.hostB2},
        {"addrE", &t.addrE},
        {"addrV", &t.addrV},
        {"addrC1", &t.addrC1},
        {"addrC2", &t.addrC2},
        {"resolverR1", &t.resolverR1},
        {"resolverR2", &t.resolverR2},
        {"resolverR3", &t.resolverR3},
        {"manifestUrl", &t.manifestUrl},
        {"extraCaFile", &t.extraCaFile},
        {"internetProbeAddr", &t.internetProbeAddr},
    };
    const std::pair<const char *, QStringList *> lists[] = {
        {"cdnRanges", &t.cdnRanges}, {"cdnSeeds", &t.cdnSeeds}, {"rescueUrls", &t.rescueUrls}};
    if (j.contains("internetProbePort")) {
        if (!j["internetProbePort"].is_number_integer()) return false;
        t.internetProbePort = j["internetProbePort"].get<int>();
    }
    for (const auto &[key, field] : texts) {
        if (!j.contains(key)) continue;
        if (!j[key].is_string()) return false;
        *field = QString::fromStdString(j[key].get<std::string>());
    }
    for (const auto &[key, field] : lists) {
        if (!j.contains(key)) continue;
        if (!j[key].is_array()) return false;
        field->clear();
        for (const auto &v : j[key]) {
            if (!v.is_string()) return false;
            field->append(QString::fromStdString(v.get<std::string>()));
        }
    }
    if (j.contains("cdnProbePort")) {
        if (!j["cdnProbePort"].is_number_integer()) return false;
        t.cdnProbePort = j["cdnProbePort"].get<int>();
    }
    if (j.contains("builtinPort")) {
        if (!j["builtinPort"].is_number_integer()) return false;
        t.builtinPort = j["builtinPort"].get<int>();
    }
    if (j.contains("rescueHkdfInfo") || j.contains("rescueAad")) {
        if (const Result<void> labels = checkRescueLabels(t.rescueHkdfInfo, t.rescueAad); !labels) {
            qWarning("[GW] network override refused: %s", qUtf8Printable(labels.error()));
            return false;
        }
    }
    *this = t;
    return true;
}
