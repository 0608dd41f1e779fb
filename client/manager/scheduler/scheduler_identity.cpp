#include "manager/scheduler/scheduler_identity.h"

#include "common/task/worker.h"
#include "manager/scheduler/scheduler_text.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSet>
#include <QStringDecoder>

#include <yaml-cpp/yaml.h>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using namespace scheduler;

namespace {

// The line feed that ends the header lies at most here (counted from 0).
constexpr qsizetype kMaxLineFeedPosition = 174795;

bool isStandardBase64Char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
           c == '=';
}

std::optional<QByteArray> strictBase64(const QByteArray &text) {
    if (text.isEmpty() || text.size() % 4 != 0) return std::nullopt;
    for (const char c : text)
        if (!isStandardBase64Char(c)) return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    if (decoded.decoded.toBase64() != text) return std::nullopt;
    return decoded.decoded;
}

bool validProxyName(const QString &name) {
    if (name.isEmpty() || name.toUtf8().size() > 2048) return false;
    return std::none_of(name.begin(), name.end(), [](QChar c) { return c.unicode() <= 0x1F; });
}

std::optional<SchedulerProxyIdentity> identityOf(const Json &binding, QString &proxy) {
    if (!binding.is_object()) return std::nullopt;
    const auto name = textAt(binding, "proxy");
    const auto nodeId = textAt(binding, "node_id");
    if (!name || !validProxyName(*name) || !nodeId || !isHex32(*nodeId)) return std::nullopt;
    SchedulerProxyIdentity identity{*nodeId, std::nullopt};
    if (!isAbsent(binding, "route_id")) {
        const auto route = asText(binding.at("route_id"));
        if (!route || !isHex32(*route)) return std::nullopt;
        identity.routeId = route;
    }
    proxy = *name;
    return identity;
}

std::optional<SchedulerIdentityManifest> parseChecked(const QString &fileText) {
    const QString &prefix = SchedulerIdentityManifest::headerPrefix();
    if (!fileText.startsWith(prefix)) return std::nullopt;
    const QByteArray bytes = fileText.toUtf8();
    const qsizetype lineFeed = bytes.indexOf('\n');
    if (lineFeed < prefix.size() || lineFeed > kMaxLineFeedPosition) return std::nullopt;
    if (bytes.at(lineFeed - 1) == '\r') return std::nullopt;
    const QByteArray encoded = bytes.mid(prefix.size(), lineFeed - prefix.size());
    const std::optional<QByteArray> payload = strictBase64(encoded);
    if (!payload || payload->size() > SchedulerIdentityManifest::kMaxPayloadBytes) return std::nullopt;
    const QByteArray rest = bytes.mid(lineFeed + 1);
    if (rest.contains(prefix.toUtf8())) return std::nullopt;

    const auto document = pelko::json::parse(*payload).value;
    if (!document || !document->is_object()) return std::nullopt;
    const Json &d = *document;
    const Json *v = memberOf(d, "v");
    if (v == nullptr || !v->is_number() || v->get<double>() != 2) return std::nullopt;
    const auto revision = integerAt(d, "registry_revision");
    const auto observed = integerAt(d, "observed_at");
    const auto content = textAt(d, "content_sha256");
    const Json *bindings = memberOf(d, "bindings");
    if (!revision || *revision < 1 || !observed || *observed < 1 || !content) return std::nullopt;
    if (bindings == nullptr || !bindings->is_array()) return std::nullopt;
    if (*content != sha256Hex(rest)) return std::nullopt;
    if (bindings->size() > size_t(SchedulerIdentityManifest::kMaxBindings)) return std::nullopt;

    SchedulerIdentityManifest manifest;
    manifest.id = sha256Hex(*payload);
    manifest.contentSha256 = *content;
    manifest.registryRevision = *revision;
    manifest.observedAt = *observed;
    QSet<QString> names;
    manifest.bindings.reserve(bindings->size());
    for (const Json &binding : *bindings) {
        QString proxy;
        auto identity = identityOf(binding, proxy);
        if (!identity || names.contains(proxy)) return std::nullopt;
        names.insert(proxy);
        manifest.bindings.emplace_back(proxy, std::move(*identity));
    }
    return manifest;
}

// Proxy name to definition; none when an item is not a map with a text
// "name" or a name occurs twice.
std::optional<QHash<QString, const Json *>> indexProxies(const Json *proxies) {
    if (proxies == nullptr || !proxies->is_array()) return std::nullopt;
    QHash<QString, const Json *> index;
    index.reserve(qsizetype(proxies->size()));
    for (const Json &item : *proxies) {
        if (!item.is_object()) return std::nullopt;
        const auto name = textAt(item, "name");
        if (!name || index.contains(*name)) return std::nullopt;
        index.insert(*name, &item);
    }
    return index;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// [-+]?[0-9]+
bool isDecimalInteger(const std::string &t) {
    size_t i = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
    if (i == t.size()) return false;
    for (; i < t.size(); ++i)
        if (!isDigit(t[i])) return false;
    return true;
}

// [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?
bool isDecimalReal(const std::string &t) {
    size_t i = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
    size_t digits = 0;
    while (i < t.size() && isDigit(t[i])) ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && isDigit(t[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
        size_t exponent = 0;
        while (i < t.size() && isDigit(t[i])) ++i, ++exponent;
        if (exponent == 0) return false;
    }
    return i == t.size();
}

// Plain scalars as the core schema reads them; quoted ones stay text.
Json scalarOf(const YAML::Node &node) {
    const std::string &text = node.Scalar();
    if (node.Tag() == "!") return Json(text);
    if (text.empty() || text == "~" || text == "null" || text == "Null" || text == "NULL") return Json();
    if (text == "true" || text == "True" || text == "TRUE") return Json(true);
    if (text == "false" || text == "False" || text == "FALSE") return Json(false);
    bool ok = false;
    if (isDecimalInteger(text)) {
        const qint64 v = QByteArray::fromStdString(text).toLongLong(&ok, 10);
        if (ok) return Json(v);
    }
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'o')) {
        const qint64 v = QByteArray::fromStdString(text.substr(2)).toLongLong(&ok, text[1] == 'x' ? 16 : 8);
        if (ok) return Json(v);
    }
    if (isDecimalReal(text)) {
        const double v = QByteArray::fromStdString(text).toDouble(&ok);
        if (ok) return Json(v);
    }
    if (text == ".inf" || text == "+.inf" || text == ".Inf") return Json(std::numeric_limits<double>::infinity());
    if (text == "-.inf" || text == "-.Inf") return Json(-std::numeric_limits<double>::infinity());
    if (text == ".nan" || text == ".NaN") return Json(std::numeric_limits<double>::quiet_NaN());
    return Json(text);
}

// Throws std::runtime_error past the nesting limit.
Json nodeToJson(const YAML::Node &node, int depth) {
    if (depth > pelko::json::maxNestingDepth) throw std::runtime_error("nesting too deep");
    switch (node.Type()) {
    case YAML::NodeType::Null:
    case YAML::NodeType::Undefined:
        return Json();
    case YAML::NodeType::Scalar:
        return scalarOf(node);
    case YAML::NodeType::Sequence: {
        Json out = Json::array();
        for (const auto &item : node) out.push_back(nodeToJson(item, depth + 1));
        return out;
    }
    case YAML::NodeType::Map: {
        Json out = Json::object();
        for (const auto &entry : node) {
            if (!entry.first.IsScalar()) throw std::runtime_error("key is not a scalar");
            out[entry.first.Scalar()] = nodeToJson(entry.second, depth + 1);
        }
        return out;
    }
    }
    return Json();
}

}  // namespace

const QString &SchedulerIdentityManifest::headerPrefix() {
    static const QString prefix = u"# pelko-scheduler-identity-v2: "_s;
    return prefix;
}

std::optional<SchedulerIdentityManifest> SchedulerIdentityManifest::parse(const QString &fileText) {
    try {
        return parseChecked(fileText);
    } catch (const std::exception &) {
        return std::nullopt;  // a member of an unexpected kind
    }
}

std::optional<SchedulerIdentityManifest> SchedulerIdentityManifest::forAppliedConfig(const QString &fileText,
                                                                                     const Json &appliedConfig) {
    std::optional<SchedulerIdentityManifest> manifest = parse(fileText);
    if (!manifest) return std::nullopt;
    const std::optional<Json> subscription = schedulerYamlToJson(fileText.toUtf8());
    if (!subscription || !subscription->is_object()) return std::nullopt;
    const auto fromSubscription = indexProxies(memberOf(*subscription, "proxies"));
    const auto fromConfig = indexProxies(memberOf(appliedConfig, "proxies"));
    if (!fromSubscription || !fromConfig) return std::nullopt;
    std::vector<std::pair<QString, SchedulerProxyIdentity>> kept;
    for (auto &binding : manifest->bindings) {
        const Json *a = fromSubscription->value(binding.first, nullptr);
        const Json *b = fromConfig->value(binding.first, nullptr);
        if (a != nullptr && b != nullptr && sameJsonValue(*a, *b)) kept.push_back(std::move(binding));
    }
    manifest->bindings = std::move(kept);
    return manifest;
}

QCoro::Task<std::optional<SchedulerIdentityManifest>>
SchedulerIdentityManifest::forAppliedConfigInWorker(QString fileText, std::shared_ptr<const Json> appliedConfig) {
    QCoro::Task<std::optional<SchedulerIdentityManifest>> job = pelko::task::runInWorker(
        [text = std::move(fileText), config = std::move(appliedConfig)] { return forAppliedConfig(text, *config); });
    co_return co_await std::move(job);
}

QString readSchedulerSubscription(const std::optional<QString> &path) {
    if (!path) return {};
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    if (file.size() > SchedulerIdentityManifest::kMaxSubscriptionBytes) return {};
    const QByteArray bytes = file.read(SchedulerIdentityManifest::kMaxSubscriptionBytes + 1);
    if (bytes.size() > SchedulerIdentityManifest::kMaxSubscriptionBytes) return {};
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return {};
    return text;
}

std::optional<Json> schedulerYamlToJson(const QByteArray &yamlText) {
    try {
        const YAML::Node root = YAML::Load(yamlText.toStdString());
        return nodeToJson(root, 0);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

bool sameJsonValue(const Json &a, const Json &b) {
    if (a.is_object() && b.is_object()) {
        if (a.size() != b.size()) return false;
        for (auto it = a.begin(); it != a.end(); ++it) {
            const auto other = b.find(it.key());
            if (other == b.end() || !sameJsonValue(it.value(), *other)) return false;
        }
        return true;
    }
    if (a.is_array() && b.is_array()) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!sameJsonValue(a[i], b[i])) return false;
        return true;
    }
    return a == b;
}

qint64 SchedulerIdentityState::beginApply() {
    _appliedSha256.reset();
    _manifest.reset();
    return ++_generation;
}

void SchedulerIdentityState::commit(qint64 generation, std::optional<SchedulerIdentityManifest> manifest,
                                    const QByteArray &configBytes) {
    if (generation != _generation) return;
    _manifest = std::move(manifest);
    _appliedSha256 = QString::fromLatin1(QCryptographicHash::hash(configBytes, QCryptographicHash::Sha256).toHex());
}
