/*
 * Reads the identity manifest from the first line of a subscription and narrows it to the proxies
 * whose definitions reached the applied configuration unchanged. Text and file bytes both go
 * through parseChecked, which yields a manifest only if each of its checks holds. boundDefinitions
 * then copies the bound proxies out of the subscription, and keptIn compares these copies with the
 * applied configuration. SchedulerIdentityState keeps the outcome of an apply, and accepts it only
 * with the generation that beginApply returned last.
 */
#include "manager/scheduler/scheduler_identity.h"

#include "common/task/worker.h"
#include "manager/scheduler/scheduler_text.h"

#include <QFile>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <string_view>
#include <unordered_map>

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
    // Encoding the result again admits one spelling per payload: "QQ==" passes, while "QR==",
    // which differs only in unused trailing bits, does not.
    if (decoded.decoded.toBase64() != text) return std::nullopt;
    return decoded.decoded;
}

bool validProxyName(const QString &name) {
    // The limit counts UTF-8 bytes, not characters: 700 characters of three bytes each make 2100
    // and are refused.
    if (name.isEmpty() || name.toUtf8().size() > 2048) return false;
    return std::none_of(name.begin(), name.end(), [](QChar c) { return c.unicode() <= 0x1F; });
}

// Returns the identity and hands the proxy's name out through the second parameter, which is
// written only on success. A route id may be left out, but a malformed one voids the binding
// rather than being ignored.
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

// All or nothing: a single bad binding voids the whole manifest. The header must be the very first
// bytes, so a byte order mark has to be removed before the call. A member of the wrong kind may
// also throw, which parseUtf8 turns into none.
std::optional<SchedulerIdentityManifest> parseChecked(QByteArrayView bytes) {
    static const QByteArray prefix = SchedulerIdentityManifest::headerPrefix().toUtf8();
    if (!bytes.startsWith(prefix)) return std::nullopt;
    // The limit is the 31 bytes of the prefix plus the 174764 base64 characters of a 131072-byte
    // payload. A longer first line is thus refused without searching megabytes for its end.
    const qsizetype lineFeed = bytes.first(std::min(bytes.size(), kMaxLineFeedPosition + 1)).indexOf('\n');
    // Also covers a line feed that was not found, for which indexOf gives -1.
    if (lineFeed < prefix.size()) return std::nullopt;
    if (bytes.at(lineFeed - 1) == '\r') return std::nullopt;
    const QByteArray encoded = bytes.sliced(prefix.size(), lineFeed - prefix.size()).toByteArray();
    const std::optional<QByteArray> payload = strictBase64(encoded);
    if (!payload || payload->size() > SchedulerIdentityManifest::kMaxPayloadBytes) return std::nullopt;
    const QByteArrayView rest = bytes.sliced(lineFeed + 1);
    // A second header anywhere in the body, even in the middle of a line, voids the file, so it
    // cannot carry two manifests.
    if (rest.contains(prefix)) return std::nullopt;

    const auto document = pelko::json::parse(*payload).value;
    if (!document || !document->is_object()) return std::nullopt;
    const Json &d = *document;
    const Json *v = memberOf(d, "v");
    // Compared as a double, so both 2 and 2.0 pass.
    if (v == nullptr || !v->is_number() || v->get<double>() != 2) return std::nullopt;
    const auto revision = integerAt(d, "registry_revision");
    const auto observed = integerAt(d, "observed_at");
    const auto content = textAt(d, "content_sha256");
    const Json *bindings = memberOf(d, "bindings");
    if (!revision || *revision < 1 || !observed || *observed < 1 || !content) return std::nullopt;
    if (bindings == nullptr || !bindings->is_array()) return std::nullopt;
    // The digest covers the exact bytes after the first line feed; a change to the body, even just
    // to its line ends, voids the manifest.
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
        // A name bound twice would leave open which identity applies, so the manifest is dropped
        // instead of one binding winning.
        if (!identity || names.contains(proxy)) return std::nullopt;
        names.insert(proxy);
        manifest.bindings.emplace_back(proxy, std::move(*identity));
    }
    return manifest;
}

using ProxyIndex = std::unordered_map<std::string_view, const Json *>;

// Proxy name to definition, the names pointing into the list; none when an
// item is not a map with a text "name" or a name occurs twice.
std::optional<ProxyIndex> indexProxies(const Json &config) {
    const Json *proxies = config.is_object() ? memberOf(config, "proxies") : nullptr;
    if (proxies == nullptr || !proxies->is_array()) return std::nullopt;
    // The keys are views of strings inside the configuration and the values point at its items, so
    // the index must not outlive the configuration or be used after it changes.
    ProxyIndex index;
    index.reserve(proxies->size());
    for (const Json &item : *proxies) {
        if (!item.is_object()) return std::nullopt;
        const auto name = item.find("name");
        if (name == item.end() || !name->is_string()) return std::nullopt;
        if (!index.emplace(name->get_ref<const std::string &>(), &item).second) return std::nullopt;
    }
    return index;
}

}  // namespace

const QString &SchedulerIdentityManifest::headerPrefix() {
    static const QString prefix = u"# pelko-scheduler-identity-v2: "_s;
    return prefix;
}

std::optional<SchedulerIdentityManifest> SchedulerIdentityManifest::parse(const QString &fileText) {
    return parseUtf8(fileText.toUtf8());
}

std::optional<SchedulerIdentityManifest> SchedulerIdentityManifest::parseUtf8(QByteArrayView fileBytes) {
    try {
        return parseChecked(fileBytes);
    } catch (const std::exception &) {
        return std::nullopt;  // a member of an unexpected kind
    }
}

std::optional<SchedulerBoundDefinitions> SchedulerIdentityManifest::boundDefinitions(const Json &subscription) const {
    const std::optional<ProxyIndex> index = indexProxies(subscription);
    if (!index) return std::nullopt;
    SchedulerBoundDefinitions bound;
    bound.reserve(bindings.size());
    for (const auto &binding : bindings) {
        std::string name = binding.first.toStdString();
        const auto found = index->find(name);
        // A bound proxy that the subscription lacks is left out without an error; keptIn then
        // finds no definition for it and drops its binding.
        if (found != index->end()) bound.emplace(std::move(name), *found->second);
    }
    return bound;
}

// Keeps the surviving bindings in their order and leaves the other fields as they were, so the id
// and digest still describe the full payload. If a script alters one of three bound proxies, two
// bindings remain; if it alters all three, the result is a manifest with an empty list, not none.
std::optional<SchedulerIdentityManifest> SchedulerIdentityManifest::keptIn(SchedulerIdentityManifest manifest,
                                                                           const SchedulerBoundDefinitions &bound,
                                                                           const Json &appliedConfig) {
    const std::optional<ProxyIndex> applied = indexProxies(appliedConfig);
    if (!applied) return std::nullopt;
    std::vector<std::pair<QString, SchedulerProxyIdentity>> kept;
    for (auto &binding : manifest.bindings) {
        const std::string name = binding.first.toStdString();
        const auto a = bound.find(name);
        const auto b = applied->find(name);
        if (a != bound.end() && b != applied->end() && sameJsonValue(a->second, *b->second))
            kept.push_back(std::move(binding));
    }
    manifest.bindings = std::move(kept);
    return manifest;
}

QCoro::Task<std::optional<SchedulerIdentityManifest>>
SchedulerIdentityManifest::keptInWorker(SchedulerIdentityManifest manifest, SchedulerBoundDefinitions bound,
                                        std::shared_ptr<const Json> appliedConfig) {
    // The closure owns the manifest and the definitions and shares ownership of the configuration,
    // so the job does not depend on the caller's objects staying alive. It is mutable so that the
    // manifest can be moved on into keptIn.
    QCoro::Task<std::optional<SchedulerIdentityManifest>> job = pelko::task::runInWorker(
        [manifest = std::move(manifest), bound = std::move(bound), config = std::move(appliedConfig)]() mutable {
            return keptIn(std::move(manifest), bound, *config);
        });
    co_return co_await std::move(job);
}

std::optional<SchedulerIdentityManifest> SchedulerIdentityManifest::forAppliedConfig(const QString &fileText,
                                                                                     const Json &subscription,
                                                                                     const Json &appliedConfig) {
    std::optional<SchedulerIdentityManifest> manifest = parse(fileText);
    if (!manifest) return std::nullopt;
    const std::optional<SchedulerBoundDefinitions> bound = manifest->boundDefinitions(subscription);
    if (!bound) return std::nullopt;
    return keptIn(std::move(*manifest), *bound, appliedConfig);
}

namespace {

// The file's bytes; none without a path, above 8 MiB, or unreadable.
std::optional<QByteArray> readSubscriptionBytes(const std::optional<QString> &path) {
    if (!path) return std::nullopt;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    if (file.size() > SchedulerIdentityManifest::kMaxSubscriptionBytes) return std::nullopt;
    // One byte more than allowed is requested, so a file that grew after the size check is noticed
    // here instead of being cut at the limit and taken for complete.
    QByteArray bytes = file.read(SchedulerIdentityManifest::kMaxSubscriptionBytes + 1);
    if (bytes.size() > SchedulerIdentityManifest::kMaxSubscriptionBytes) return std::nullopt;
    return bytes;
}

// Whether the file starts with the manifest's header (after a byte order
// mark), from its first bytes only: most profiles carry none, and a profile
// runs to megabytes.
bool startsWithHeader(const QString &path) {
    static const QByteArray prefix = SchedulerIdentityManifest::headerPrefix().toUtf8();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    // The 3 extra bytes leave room for a byte order mark, 34 in all. A shorter file gives fewer
    // bytes and fails the prefix test.
    const QByteArray head = file.read(3 + prefix.size());
    QByteArrayView start(head);
    if (start.startsWith("\xEF\xBB\xBF")) start = start.sliced(3);
    return start.startsWith(prefix);
}

}  // namespace

QString readSchedulerSubscription(const std::optional<QString> &path) {
    const std::optional<QByteArray> bytes = readSubscriptionBytes(path);
    if (!bytes) return {};
    // Stateless makes a sequence cut off at the end of the file an error instead of a remainder
    // kept for a next call. One invalid sequence gives "" for the whole file, which callers cannot
    // tell from an empty file.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(*bytes);
    if (decoder.hasError()) return {};
    return text;
}

std::optional<SchedulerIdentityManifest> readSchedulerManifest(const std::optional<QString> &path) {
    if (!path || !startsWithHeader(*path)) return std::nullopt;
    const std::optional<QByteArray> bytes = readSubscriptionBytes(path);
    // parseUtf8 works on raw bytes and relies on this check. Without it a file with broken text in
    // its body could yield a manifest although readSchedulerSubscription gives "" for it.
    if (!bytes || !QByteArrayView(*bytes).isValidUtf8()) return std::nullopt;
    QByteArrayView text(*bytes);
    // The text form drops a leading byte order mark.
    if (text.startsWith("\xEF\xBB\xBF")) text = text.sliced(3);
    return SchedulerIdentityManifest::parseUtf8(text);
}

bool sameJsonValue(const Json &a, const Json &b) {
    if (a.is_object() && b.is_object()) {
        // With equal sizes and keys unique within a map, finding each key of one in the other is
        // enough; no second pass is needed.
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
    // Scalars are compared here, and so are mixed kinds, such as a map against a list.
    return a == b;
}

// Clearing at the start keeps readers from matching the old digest to a configuration that is
// being replaced. The caller must hand the returned number to commit.
qint64 SchedulerIdentityState::beginApply() {
    _appliedSha256.reset();
    _manifest.reset();
    return ++_generation;
}

void SchedulerIdentityState::commit(qint64 generation, std::optional<SchedulerIdentityManifest> manifest,
                                    QString configSha256) {
    // If one apply got generation 4 and a later one 5, the commit for 4 changes nothing and the
    // state stays empty until the commit for 5.
    if (generation != _generation) return;
    _manifest = std::move(manifest);
    _appliedSha256 = std::move(configSha256);
}
