/*
 * Validates region decisions, stores the latest one and creates the random epochs that tie a
 * decision to a network. toJson writes the same keys that tryParse reads, so a stored decision
 * passes the same checks again when loaded. save records the epoch beside the decision, and load
 * returns it only for that epoch and while it is fresh enough.
 */
#include "common/antiblock/region_access.h"

#include "common/antiblock/endpoint.h"
#include "common/clock.h"
#include "common/json_fields.h"
#include "platform/preferences_store.h"

#include <QRandomGenerator>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

const QString kKey = u"gw_region_access_v1"_s;

// The text form of the field (a number as its digits); absent or null the default.
QString textFormOr(const nlohmann::ordered_json &j, const char *key, const QString &fallback) {
    const auto *m = pelko::json::memberOf(j, key);
    return m == nullptr || m->is_null() ? fallback : jsonText(*m);
}

// The number itself (toward zero) or a decimal text; anything else the default.
qint64 integerOr(const nlohmann::ordered_json &j, const char *key, qint64 fallback) {
    if (const auto n = pelko::json::wholeNumberAt(j, key)) return *n;
    bool ok = false;
    // Text must be a whole number once trimmed: " 300 " gives 300, while "12.7" or a value too big
    // for qint64 gives the fallback.
    const qint64 v = pelko::json::textOr(j, key).trimmed().toLongLong(&ok);
    return ok ? v : fallback;
}

}  // namespace

std::optional<RegionAccessDecision> RegionAccessDecision::tryParse(const nlohmann::ordered_json &value) {
    if (!value.is_object()) return std::nullopt;
    RegionAccessDecision d;
    d.verdict = textFormOr(value, "verdict", QString());
    // An unrecognised verdict refuses the decision, whereas an unrecognised source or risk level
    // below falls back to a default. The comparison is case-sensitive, so "Allow" is refused.
    if (d.verdict != u"allow" && d.verdict != u"deny" && d.verdict != u"unknown") return std::nullopt;
    static const QRegularExpression twoLetters(u"^[A-Z]{2}$"_s);
    const QString country = textFormOr(value, "observed_country", QString()).toUpper();
    // "de" was upper-cased and is kept as "DE"; "DEU" does not match and leaves the country empty.
    d.observedCountry = twoLetters.match(country).hasMatch() ? country : QString();
    d.source = textFormOr(value, "source", u"unknown"_s);
    if (!QStringList{u"direct_user_ip"_s, u"owned_node_egress"_s, u"signed_business_response"_s, u"unknown"_s}.contains(
            d.source))
        d.source = u"unknown"_s;
    d.riskLevel = textFormOr(value, "risk_level", u"low"_s);
    if (!QStringList{u"low"_s, u"medium"_s, u"high"_s}.contains(d.riskLevel)) d.riskLevel = u"low"_s;
    if (const auto it = value.find("evidence"); it != value.end() && !it->is_null()) {
        if (!it->is_array()) return std::nullopt;
        for (const auto &e : *it) {
            const QString t = jsonText(e);
            // An entry over 128 characters is dropped, not shortened, and once 20 are kept the
            // rest are ignored.
            if (t.size() <= 128 && d.evidence.size() < 20) d.evidence.append(t);
        }
    }
    d.policyVersion = textFormOr(value, "policy_version", QString()).left(64);
    // A missing time becomes 0, which is accepted here but makes load refuse the stored decision.
    d.checkedAtMs = integerOr(value, "checked_at_ms", 0);
    // Limits the wait to between one minute and one day: 10 becomes 60, 100000 becomes 86400, and
    // a missing value gives 300. The small range also keeps the conversion to milliseconds in load
    // from overflowing.
    d.recheckAfterS = std::clamp<qint64>(integerOr(value, "recheck_after_s", 300), 60, 86'400);
    return d;
}

nlohmann::ordered_json RegionAccessDecision::toJson() const {
    nlohmann::ordered_json j;
    j["verdict"] = verdict.toStdString();
    j["observed_country"] = observedCountry.toStdString();
    j["source"] = source.toStdString();
    j["risk_level"] = riskLevel.toStdString();
    auto ev = nlohmann::ordered_json::array();
    for (const auto &e : evidence) ev.push_back(e.toStdString());
    j["evidence"] = ev;
    j["policy_version"] = policyVersion.toStdString();
    j["checked_at_ms"] = checkedAtMs;
    j["recheck_after_s"] = recheckAfterS;
    return j;
}

std::optional<RegionAccessDecision> RegionAccessStore::load(const QString &epoch) const {
    const auto text = _prefs.getString(kKey);
    if (!text) return std::nullopt;
    const auto j = pelko::json::parseOrDiscarded(text->toUtf8());
    // The test for "decision" must come before j["decision"] below, because indexing a const JSON
    // object with an absent key is undefined.
    if (pelko::json::textAt(j, "network_epoch") != epoch || !j.contains("decision")) return std::nullopt;
    const auto d = RegionAccessDecision::tryParse(j["decision"]);
    if (!d || d->checkedAtMs <= 0) return std::nullopt;
    const qint64 age = Clock::instance().now().toMSecsSinceEpoch() - d->checkedAtMs;
    // A negative age means the clock now reads earlier than the check time, so freshness cannot be
    // judged. With a recheck time of 300, an age of exactly 300000 ms still counts.
    if (age < 0 || age > d->recheckAfterS * 1000) return std::nullopt;
    return d;
}

// There is one key for all epochs, so saving replaces the decision of any earlier network.
bool RegionAccessStore::save(const QString &epoch, const RegionAccessDecision &decision) {
    nlohmann::ordered_json j;
    j["network_epoch"] = epoch.toStdString();
    j["decision"] = decision.toJson();
    return _prefs.setString(kKey, QString::fromStdString(j.dump()));
}

QString RegionSignalCollector::newEpoch() {
    QByteArray raw(18, '\0');
    // 18 / 4 is 4 whole words, which fill bytes 0 to 15.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(raw.data()), 18 / 4);
    // 18 is not a multiple of 4: the last two bytes come separately.
    const quint32 tail = QRandomGenerator::system()->generate();
    raw[16] = char(tail & 0xff);
    raw[17] = char((tail >> 8) & 0xff);
    // 18 bytes encode to exactly 24 characters.
    return QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}
