#include "common/antiblock/network_targets.h"

#include "common/json.h"
#include "models/result.h"

#include <QFile>
#include <QMutex>

#include <nlohmann/json.hpp>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

NetworkTargets loadInitial() {
    NetworkTargets t = NetworkTargets::builtIn();
    if (!NetworkTargets::overridesAllowed()) return t;
    const QString path = qEnvironmentVariable("PELKO_NETWORK_OVERRIDES");
    if (path.isEmpty()) return t;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        qWarning("[GW] network override file unreadable; built-in targets kept");
        return t;
    }
    if (const Result<void> applied = t.applyOverrides(f.read(1 << 20)); !applied)
        qWarning("[GW] network override file %s refused: %s; built-in targets kept", qUtf8Printable(path),
                 qUtf8Printable(applied.error()));
    return t;
}

NetworkTargets &slot() {
    static NetworkTargets targets = loadInitial();
    return targets;
}

// The bundle format fixes the labels' lengths; a label of another length
// could never open a bundle sealed to the format.
Result<void> checkLabel(const char *name, const QString &value, qsizetype length) {
    const bool printable =
        std::all_of(value.cbegin(), value.cend(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
    if (value.size() == length && printable) return Result<void>::success();
    return Result<void>::error(QString::fromLatin1(name) + u" must be "_s + QString::number(length) +
                               u" printable ASCII characters, not \""_s + value + u'"');
}

}  // namespace

const NetworkTargets &NetworkTargets::current() { return slot(); }

void NetworkTargets::install(const NetworkTargets &targets) { slot() = targets; }

Result<void> NetworkTargets::applyOverrides(const QByteArray &json) {
    nlohmann::json j = pelko::json::parseOrDiscarded<nlohmann::json>(json);
    if (!j.is_object()) return Result<void>::error(u"not a JSON object"_s);
    const auto wrongType = [](const char *key, const char *expected) {
        return Result<void>::error(QString::fromLatin1(key) + u" must be "_s + QString::fromLatin1(expected));
    };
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
        if (!j["internetProbePort"].is_number_integer()) return wrongType("internetProbePort", "an integer");
        t.internetProbePort = j["internetProbePort"].get<int>();
    }
    for (const auto &[key, field] : texts) {
        if (!j.contains(key)) continue;
        if (!j[key].is_string()) return wrongType(key, "a text");
        *field = QString::fromStdString(j[key].get<std::string>());
    }
    for (const auto &[key, field] : lists) {
        if (!j.contains(key)) continue;
        if (!j[key].is_array()) return wrongType(key, "a list of texts");
        field->clear();
        for (const auto &v : j[key]) {
            if (!v.is_string()) return wrongType(key, "a list of texts");
            field->append(QString::fromStdString(v.get<std::string>()));
        }
    }
    if (j.contains("cdnProbePort")) {
        if (!j["cdnProbePort"].is_number_integer()) return wrongType("cdnProbePort", "an integer");
        t.cdnProbePort = j["cdnProbePort"].get<int>();
    }
    if (j.contains("builtinPort")) {
        if (!j["builtinPort"].is_number_integer()) return wrongType("builtinPort", "an integer");
        t.builtinPort = j["builtinPort"].get<int>();
    }
    if (j.contains("rescueHkdfInfo"))
        if (auto info = checkLabel("rescueHkdfInfo", t.rescueHkdfInfo, 14); !info) return info;
    if (j.contains("rescueAad"))
        if (auto aad = checkLabel("rescueAad", t.rescueAad, 6); !aad) return aad;
    *this = t;
    return Result<void>::success();
}
