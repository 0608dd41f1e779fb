/*
 * Turns the engine's JSON answer about connections into TrackerInfo records, by a quick way with a
 * thorough one behind it. read first runs DirectReader, which fills the records from the parser's
 * events without building a document. When a callback returns false, parsing stops, the partial
 * records are dropped and the same text is read again through a Json document and the record
 * decoder. The callbacks work on shared state: the stack of open scopes, the slot of the last key,
 * the fields seen in the current record and the depth of a value being skipped. A reader therefore
 * serves one answer only.
 */
#include "core/connections_reply.h"

#include "common/enum_meta.h"

#include <QDateTime>

#include <iterator>
#include <limits>
#include <unordered_map>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Names the fields of a connection and of its metadata in one numbering, because bit() uses the
// number as a bit position. The last one, specialProxy, is 28; the numbers must stay below the 32
// bits of an unsigned.
enum class Slot {
    none,
    connections,
    // a connection
    id,
    upload,
    download,
    start,
    metadata,
    chains,
    rule,
    rulePayload,
    downloadSpeed,
    uploadSpeed,
    // its metadata
    uid,
    network,
    sourceIP,
    sourcePort,
    destinationIP,
    destinationPort,
    host,
    dnsMode,
    process,
    processPath,
    remoteDestination,
    sourceGeoIP,
    destinationGeoIP,
    destinationIPASN,
    sourceIPASN,
    specialRules,
    specialProxy,
};

struct Named {
    std::string_view name;
    Slot slot;
};

constexpr Named kRecordSlots[] = {
    {"id", Slot::id},
    {"upload", Slot::upload},
    {"download", Slot::download},
    {"start", Slot::start},
    {"metadata", Slot::metadata},
    {"chains", Slot::chains},
    {"rule", Slot::rule},
    {"rulePayload", Slot::rulePayload},
    {"downloadSpeed", Slot::downloadSpeed},
    {"uploadSpeed", Slot::uploadSpeed},
};

constexpr Named kMetadataSlots[] = {
    {"uid", Slot::uid},
    {"network", Slot::network},
    {"sourceIP", Slot::sourceIP},
    {"sourcePort", Slot::sourcePort},
    {"destinationIP", Slot::destinationIP},
    {"destinationPort", Slot::destinationPort},
    {"host", Slot::host},
    {"dnsMode", Slot::dnsMode},
    {"process", Slot::process},
    {"processPath", Slot::processPath},
    {"remoteDestination", Slot::remoteDestination},
    {"sourceGeoIP", Slot::sourceGeoIP},
    {"destinationGeoIP", Slot::destinationGeoIP},
    {"destinationIPASN", Slot::destinationIPASN},
    {"sourceIPASN", Slot::sourceIPASN},
    {"specialRules", Slot::specialRules},
    {"specialProxy", Slot::specialProxy},
};

// A field added to the records needs its slot here, or the direct reader
// would skip it as an unknown key.
static_assert(std::size(kRecordSlots) == size_t(TrackerInfo::PelkoRecordFields_::pelkoCount_));
static_assert(std::size(kMetadataSlots) == size_t(Metadata::PelkoRecordFields_::pelkoCount_));

// Compares exactly, case included. A key not in the table becomes Slot::none, which makes the
// reader pass over its value.
template <size_t N>
Slot slotNamed(const Named (&table)[N], std::string_view key) {
    for (const Named &n : table)
        if (n.name == key) return n.slot;
    return Slot::none;
}

// The fields a connection must have, as bits of Slot.
constexpr unsigned bit(Slot s) { return 1U << unsigned(s); }
// The bits 2, 5, 6, 7, 8 and 9, together 996. leave() compares a finished record's _seen with this
// mask, so a record lacking its rule, for example, has bit 8 clear and ends the direct read.
constexpr unsigned kRequired = bit(Slot::id) | bit(Slot::start) | bit(Slot::metadata) | bit(Slot::chains) |
                               bit(Slot::rule) | bit(Slot::rulePayload);

// The length is passed along, so a zero character inside the text does not cut it short.
QString textOf(const std::string &s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// Reads the usual answer as its events come. It gives up (returns false) on
// anything the record reader would refuse or read in a way of its own (a value
// of another kind, a null where a value is required, a real number for a
// count, deep nesting, bad text): the caller then reads the answer through the
// record reader, so the outcome of such an answer is that reader's.
class DirectReader final : public nlohmann::json_sax<Json> {
public:
    QList<TrackerInfo> connections;

    // A null for the whole list means no connections. Under a required field it ends the direct
    // read, under an optional one it gives the default, and as an element of a list it is refused.
    bool null() override {
        if (_skip > 0) return true;
        if (_scopes.empty()) return false;
        switch (scope()) {
        case Scope::top:
            if (_slot == Slot::connections) connections.clear();
            return true;
        case Scope::record:
        case Scope::metadata:
            if (bit(_slot) & kRequired) return false;
            return assignDefault();
        default:
            return false;
        }
    }
    // No field read here is a boolean, so one is accepted only where the value is ignored.
    bool boolean(bool) override { return _skip > 0 || ignorable(); }
    // The parser reports negative numbers here and the others through number_unsigned; both end in
    // count().
    bool number_integer(number_integer_t v) override {
        if (_skip > 0) return true;
        return count(qint64(v));
    }
    bool number_unsigned(number_unsigned_t v) override {
        if (_skip > 0) return true;
        // Above 9223372036854775807 the cast would turn the count negative. Directly under an
        // unknown key such a number also ends the direct read, as the slot is looked at only
        // later.
        if (v > number_unsigned_t(std::numeric_limits<qint64>::max())) return false;
        return count(qint64(v));
    }
    bool number_float(number_float_t, const string_t &) override { return _skip > 0 || ignorable(); }
    bool string(string_t &s) override {
        if (_skip > 0) return true;
        if (_scopes.empty()) return false;
        // An element of chains or of one of the two GeoIP lists; _texts points at the list that
        // start_array chose.
        if (scope() == Scope::texts) {
            _texts->append(shared(s));
            return true;
        }
        if (!inRecord()) return ignorable();
        TrackerInfo &r = connections.last();
        Metadata &m = r.metadata;
        switch (_slot) {
        case Slot::none:
            return true;
        case Slot::start: {
            const QString text = textOf(s);
            // Two ISO formats are tried, with milliseconds first. A time that neither accepts
            // leaves the decision to the record reader.
            QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
            if (!t.isValid()) t = QDateTime::fromString(text, Qt::ISODate);
            if (!t.isValid()) return false;
            r.start = std::move(t);
            break;
        }
        case Slot::dnsMode: {
            const auto mode = pelko::enumFromJsonName<DnsMode>(textOf(s));
            if (!mode) return false;
            m.dnsMode = *mode;
            break;
        }
        default:
            // A text under a field of another kind, such as "upload": "12", has no text slot and
            // ends the direct read.
            if (QString *text = textSlot(r)) *text = repeats(_slot) ? shared(s) : textOf(s);
            else return false;
        }
        // Only after the value has been stored, so a required field counts as seen only with a
        // usable value.
        _seen |= bit(_slot);
        return true;
    }
    bool binary(binary_t &) override { return false; }

    bool start_object(std::size_t) override {
        // Counted before the skip test, so containers inside an unread value count towards the
        // nesting limit too.
        if (!enter()) return false;
        if (_skip > 0) return ++_skip, true;
        if (_scopes.empty()) return _scopes.push_back(Scope::top), true;
        switch (scope()) {
        case Scope::top:
            // An object in place of the connections list is refused; under any other key it is
            // skipped, starting with itself as one open container.
            return _slot == Slot::connections ? false : (_skip = 1, true);
        case Scope::list:
            connections.emplace_back();
            // The seen fields belong to one record; without the reset a record could pass on the
            // fields of the one before it.
            _seen = 0;
            _scopes.push_back(Scope::record);
            return true;
        case Scope::record:
            if (_slot == Slot::metadata) {
                // Starts from a blank value, so if the key comes twice in a record the second
                // object replaces the first instead of mixing with it.
                connections.last().metadata = Metadata{};
                _seen |= bit(Slot::metadata);
                _scopes.push_back(Scope::metadata);
                return true;
            }
            return _slot == Slot::none ? (_skip = 1, true) : false;
        case Scope::metadata:
            return _slot == Slot::none ? (_skip = 1, true) : false;
        default:
            return false;
        }
    }
    bool end_object() override { return leave(); }
    // Only remembers what the next value belongs to; the value's own callback acts on it. Keys
    // inside a skipped value are passed over.
    bool key(string_t &k) override {
        if (_skip > 0) return true;
        switch (scope()) {
        case Scope::top:
            _slot = k == "connections" ? Slot::connections : Slot::none;
            break;
        case Scope::record:
            _slot = slotNamed(kRecordSlots, k);
            break;
        case Scope::metadata:
            _slot = slotNamed(kMetadataSlots, k);
            break;
        default:
            return false;
        }
        return true;
    }
    bool start_array(std::size_t) override {
        if (!enter()) return false;
        if (_skip > 0) return ++_skip, true;
        if (_scopes.empty()) return false;  // not an object
        switch (scope()) {
        case Scope::top:
            if (_slot != Slot::connections) return _skip = 1, true;
            // If the key comes twice, the later list replaces the earlier one.
            connections.clear();
            _scopes.push_back(Scope::list);
            return true;
        case Scope::record:
        case Scope::metadata: {
            if (_slot == Slot::none) return _skip = 1, true;
            TrackerInfo &r = connections.last();
            // The pointer leads into the last record. It stays good while the array is open,
            // because records are added only in Scope::list, which cannot return before this array
            // has closed.
            _texts = _slot == Slot::chains             ? &r.chains
                     : _slot == Slot::sourceGeoIP      ? &r.metadata.sourceGeoIP
                     : _slot == Slot::destinationGeoIP ? &r.metadata.destinationGeoIP
                                                       : nullptr;
            if (!_texts) return false;
            _texts->clear();
            _seen |= bit(_slot);
            _scopes.push_back(Scope::texts);
            return true;
        }
        default:
            return false;
        }
    }
    bool end_array() override { return leave(); }
    // The parser's message is dropped here; readThroughDocument parses the text again and reports
    // its own error.
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override { return false; }

private:
    // What the innermost open container is: the outer object, the connections array, one
    // connection, its metadata, or an array of texts.
    enum class Scope { top, list, record, metadata, texts };

    [[nodiscard]] Scope scope() const { return _scopes.back(); }
    [[nodiscard]] bool inRecord() const { return scope() == Scope::record || scope() == Scope::metadata; }
    // A value where nothing is read from it: fine under an unknown key only.
    [[nodiscard]] bool ignorable() const {
        if (_scopes.empty()) return false;
        return (scope() == Scope::top && _slot != Slot::connections) || (inRecord() && _slot == Slot::none);
    }
    bool enter() { return ++_depth <= pelko::json::maxNestingDepth; }
    // Ends objects and arrays alike. Inside a skipped value it only counts down: for an unknown
    // key with {"a":[1]}, _skip goes 1, 2, 1, 0, and the scopes stay as they were. Closing a
    // record is the one end that can fail, when a required field was not seen.
    bool leave() {
        --_depth;
        if (_skip > 0) return --_skip, true;
        const Scope ended = scope();
        _scopes.pop_back();
        _slot = Slot::none;
        return ended != Scope::record || (_seen & kRequired) == kRequired;
    }
    // Stores a whole number. It does not mark the field as seen, as no numeric field is required.
    // A number under a text field, such as "sourcePort": 443, ends the direct read.
    bool count(qint64 v) {
        if (_scopes.empty() || !inRecord()) return ignorable();
        TrackerInfo &r = connections.last();
        switch (_slot) {
        case Slot::none:
            return true;
        case Slot::upload:
            r.upload = v;
            return true;
        case Slot::download:
            r.download = v;
            return true;
        case Slot::downloadSpeed:
            r.downloadSpeed = v;
            return true;
        case Slot::uploadSpeed:
            r.uploadSpeed = v;
            return true;
        case Slot::uid:
            r.metadata.uid = v;
            return true;
        default:
            return false;
        }
    }
    // The place for a field that holds a single plain text, or null for fields of another kind.
    // string() and assignDefault() both go by it, so a new text field needs its case here.
    QString *textSlot(TrackerInfo &r) {
        Metadata &m = r.metadata;
        switch (_slot) {
        case Slot::id:
            return &r.id;
        case Slot::rule:
            return &r.rule;
        case Slot::rulePayload:
            return &r.rulePayload;
        case Slot::network:
            return &m.network;
        case Slot::sourceIP:
            return &m.sourceIP;
        case Slot::sourcePort:
            return &m.sourcePort;
        case Slot::destinationIP:
            return &m.destinationIP;
        case Slot::destinationPort:
            return &m.destinationPort;
        case Slot::host:
            return &m.host;
        case Slot::process:
            return &m.process;
        case Slot::processPath:
            return &m.processPath;
        case Slot::remoteDestination:
            return &m.remoteDestination;
        case Slot::destinationIPASN:
            return &m.destinationIPASN;
        case Slot::sourceIPASN:
            return &m.sourceIPASN;
        case Slot::specialRules:
            return &m.specialRules;
        case Slot::specialProxy:
            return &m.specialProxy;
        default:
            return nullptr;
        }
    }
    // A null under an optional field leaves its default, as an absent one.
    bool assignDefault() {
        // The default is written out, not merely left: when a key comes twice, as in "upload": 5
        // and then "upload": null, the null must undo the 5. Required fields do not get here,
        // since null() has refused them.
        TrackerInfo &r = connections.last();
        switch (_slot) {
        case Slot::none:
            return true;
        case Slot::upload:
            r.upload = 0;
            return true;
        case Slot::download:
            r.download = 0;
            return true;
        case Slot::downloadSpeed:
            r.downloadSpeed.reset();
            return true;
        case Slot::uploadSpeed:
            r.uploadSpeed.reset();
            return true;
        case Slot::uid:
            r.metadata.uid = 0;
            return true;
        case Slot::dnsMode:
            r.metadata.dnsMode.reset();
            return true;
        case Slot::sourceGeoIP:
            r.metadata.sourceGeoIP.clear();
            return true;
        case Slot::destinationGeoIP:
            r.metadata.destinationGeoIP.clear();
            return true;
        default:
            if (QString *text = textSlot(r)) {
                *text = QString();
                return true;
            }
            return false;
        }
    }

    // Texts that come again and again (networks, processes, chains, rules):
    // each answer holds one copy of each, which every record shares, instead
    // of an allocation per record to make now and to free a second later.
    static constexpr size_t kMaxShared = 4096;
    // The text fields left out, namely id, host, sourcePort, destinationIP and remoteDestination,
    // get a copy of their own and take no room in the table.
    static bool repeats(Slot slot) {
        switch (slot) {
        case Slot::network:
        case Slot::sourceIP:
        case Slot::destinationPort:
        case Slot::process:
        case Slot::processPath:
        case Slot::specialRules:
        case Slot::specialProxy:
        case Slot::sourceIPASN:
        case Slot::destinationIPASN:
        case Slot::rule:
        case Slot::rulePayload:
            return true;
        default:
            return false;
        }
    }
    // The table is keyed by the raw UTF-8, so a hit costs no conversion, and the QString returned
    // shares its buffer with the stored one. Once 4096 texts are held, new ones are still returned
    // correctly but no longer stored.
    QString shared(const std::string &s) {
        if (s.empty()) return textOf(s);
        const auto found = _shared.find(s);
        if (found != _shared.end()) return found->second;
        QString text = textOf(s);
        if (_shared.size() < kMaxShared) _shared.emplace(s, text);
        return text;
    }

    // The innermost container is last; inside a connection's chains it holds top, list, record,
    // texts. Skipped containers are not on it.
    std::vector<Scope> _scopes;
    Slot _slot = Slot::none;
    // Covers the current record and its metadata together; the bits cannot clash, because Slot
    // numbers both sets of fields in one run.
    unsigned _seen = 0;
    int _skip = 0;   // open containers of a value nobody reads
    int _depth = 0;  // open containers
    // The list being filled; meaningful only while the scope is texts.
    QList<QString> *_texts = nullptr;
    std::unordered_map<std::string, QString> _shared;
};

}  // namespace

namespace ConnectionsReply {

// The direct result carries no error. On the second way the text is read from its start again, so
// nothing of the abandoned attempt reaches the result.
pelko::json::Decoded<QList<TrackerInfo>> read(std::string_view utf8) {
    if (auto direct = readDirectly(utf8)) return {std::move(direct), {}};
    return readThroughDocument(utf8);
}

// Gives the whole list or nothing, never the records read before it gave up. An object without
// connections gives an empty list.
std::optional<QList<TrackerInfo>> readDirectly(std::string_view utf8) {
    DirectReader reader;
    if (!Json::sax_parse(utf8.begin(), utf8.end(), &reader)) return std::nullopt;
    return std::move(reader.connections);
}

// Text that does not parse and a top level that is not an object come back as errors.
pelko::json::Decoded<QList<TrackerInfo>> readThroughDocument(std::string_view utf8) {
    auto parsed = pelko::json::parse(utf8);
    if (!parsed.value) return {std::nullopt, parsed.error};
    if (!parsed.value->is_object()) return {std::nullopt, u"not an object"_s};
    const Json *list = pelko::json::field(*parsed.value, "connections");
    // No list in the answer means no connections, not an error, in line with what the direct
    // reader gives.
    if (!list) return {QList<TrackerInfo>{}, {}};
    return pelko::json::decode<QList<TrackerInfo>>(*list);
}

}  // namespace ConnectionsReply
