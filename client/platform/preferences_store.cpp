/*
 * Keeps a JSON object in memory in step with its file. Typed getters go through find, which copies
 * the value out under the lock, and then check its JSON type. Setters end in putAll, which, like
 * remove, edits a copy, writes it to disk and only then makes it current, so a failed write leaves
 * memory unchanged. Stores on one path share a Shared through a process-wide registry, and its
 * mutex covers the contents, the flag and the reads and writes of the file.
 */
#include "platform/preferences_store.h"

#include "common/file_ext.h"
#include "common/json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <map>
#include <mutex>

// data is an object at all times, even while available is false: a failed reload leaves the
// earlier contents in place, so available must be checked before data is used.
struct PreferencesStore::Shared {
    std::mutex mutex;
    nlohmann::json data = nlohmann::json::object();
    bool available = true;
};

namespace {
// A write takes milliseconds; a copy older than this belongs to no live writer.
constexpr std::chrono::seconds kLeftoverAge{60};

// One shared copy per file, kept while any store on it lives.
std::shared_ptr<PreferencesStore::Shared> sharedFor(const QString &path) {
    // Weak pointers, so the registry itself keeps no contents alive after the last store on a file
    // is gone.
    static std::mutex registryMutex;
    static std::map<QString, std::weak_ptr<PreferencesStore::Shared>> registry;
    // A relative and an absolute spelling meet in one key, but symbolic links are not resolved:
    // owners of one file must reach it by the same path to share a copy.
    const QString key = QFileInfo(path).absoluteFilePath();
    std::lock_guard lock(registryMutex);
    // Dropping expired entries on each call keeps the map from growing with every path ever
    // opened.
    for (auto it = registry.begin(); it != registry.end();)
        it = it->second.expired() ? registry.erase(it) : std::next(it);
    auto &slot = registry[key];
    auto shared = slot.lock();
    if (!shared) {
        // Opened first in this process: a writer killed during an earlier run
        // may have left its unfinished copy beside the file.
        FileExt::removeWriteLeftovers(key, kLeftoverAge);
        shared = std::make_shared<PreferencesStore::Shared>();
        slot = shared;
    }
    return shared;
}

// Writes the whole object beside the file and renames it into place.
bool writeFile(const QString &path, const nlohmann::json &next) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    // Set before any content is written, so the unfinished copy is not readable by other users
    // either.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const std::string text = next.dump();
    // A short write counts as a failure; cancelling leaves the existing file as it was.
    if (f.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
        f.cancelWriting();
        return false;
    }
    if (!f.commit()) return false;
    // The rename has already happened here, so the result of this call does not change the answer.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}
}  // namespace

// _path is declared before _shared and so is initialised first; sharedFor depends on that order.
// The reload refreshes the contents for the other stores on this file too.
PreferencesStore::PreferencesStore(QString filePath) : _path(std::move(filePath)), _shared(sharedFor(_path)) {
    reload();
}

bool PreferencesStore::available() const {
    std::lock_guard lock(_shared->mutex);
    return _shared->available;
}

void PreferencesStore::reload() {
    std::lock_guard lock(_shared->mutex);
    QFile f(_path);
    // A missing file is a normal first start: the store is empty but usable, and the first write
    // creates the file.
    if (!f.exists()) {
        _shared->data = nlohmann::json::object();
        _shared->available = true;
        return;
    }
    if (!f.open(QIODevice::ReadOnly) || f.size() > PreferencesStore::kMaxFileBytes) {
        _shared->available = false;
        return;
    }
    const QByteArray bytes = f.readAll();
    auto parsed = pelko::json::parseOrDiscarded<nlohmann::json>(bytes);
    // Valid JSON of another kind, such as an array, is refused like broken text. The store becomes
    // usable again when a later reload succeeds.
    if (!parsed.is_object()) {
        _shared->available = false;
        return;
    }
    _shared->data = std::move(parsed);
    _shared->available = true;
}

// Returns a copy, so callers can inspect the value after the lock is released.
std::optional<nlohmann::json> PreferencesStore::find(const QString &key) const {
    std::lock_guard lock(_shared->mutex);
    if (!_shared->available) return std::nullopt;
    const auto it = _shared->data.find(key.toStdString());
    if (it == _shared->data.end()) return std::nullopt;
    return *it;
}

// Looks at the key only: it can be true while a getter for another type gives nothing.
bool PreferencesStore::contains(const QString &key) const { return find(key).has_value(); }

std::optional<QString> PreferencesStore::getString(const QString &key) const {
    const auto v = find(key);
    if (!v || !v->is_string()) return std::nullopt;
    return QString::fromStdString(v->get<std::string>());
}

std::optional<qint64> PreferencesStore::getInt(const QString &key) const {
    const auto v = find(key);
    if (!v || !v->is_number_integer()) return std::nullopt;
    return v->get<qint64>();
}

std::optional<bool> PreferencesStore::getBool(const QString &key) const {
    const auto v = find(key);
    if (!v || !v->is_boolean()) return std::nullopt;
    return v->get<bool>();
}

// Accepts integers too: a stored 5 reads as 5.0, whereas getInt gives nothing for a stored 5.0.
std::optional<double> PreferencesStore::getDouble(const QString &key) const {
    const auto v = find(key);
    if (!v || !v->is_number()) return std::nullopt;
    return v->get<double>();
}

std::optional<QStringList> PreferencesStore::getStringList(const QString &key) const {
    const auto v = find(key);
    if (!v || !v->is_array()) return std::nullopt;
    QStringList out;
    for (const auto &e : *v) {
        // One element that is not text rejects the whole list instead of returning a shortened
        // one.
        if (!e.is_string()) return std::nullopt;
        out.append(QString::fromStdString(e.get<std::string>()));
    }
    return out;
}

bool PreferencesStore::setString(const QString &key, const QString &value) { return put(key, value.toStdString()); }
bool PreferencesStore::setInt(const QString &key, qint64 value) { return put(key, value); }
bool PreferencesStore::setBool(const QString &key, bool value) { return put(key, value); }
bool PreferencesStore::setDouble(const QString &key, double value) { return put(key, value); }

namespace {
nlohmann::json textArray(const QStringList &value) {
    nlohmann::json arr = nlohmann::json::array();
    for (const auto &s : value) arr.push_back(s.toStdString());
    return arr;
}
}  // namespace

bool PreferencesStore::setStringList(const QString &key, const QStringList &value) {
    return put(key, textArray(value));
}

bool PreferencesStore::setStringLists(const std::vector<std::pair<QString, QStringList>> &lists) {
    std::vector<std::pair<QString, nlohmann::json>> values;
    values.reserve(lists.size());
    for (const auto &[key, list] : lists) values.emplace_back(key, textArray(list));
    return putAll(std::move(values));
}

bool PreferencesStore::setStringAndInt(const QString &textKey, const QString &text, const QString &intKey,
                                       qint64 value) {
    std::vector<std::pair<QString, nlohmann::json>> values;
    values.emplace_back(textKey, text.toStdString());
    values.emplace_back(intKey, value);
    return putAll(std::move(values));
}

bool PreferencesStore::remove(const QString &key) {
    std::lock_guard lock(_shared->mutex);
    if (!_shared->available) return false;
    // Removing an absent key succeeds without writing the file.
    if (!_shared->data.contains(key.toStdString())) return true;
    nlohmann::json next = _shared->data;
    next.erase(key.toStdString());
    if (!writeFile(_path, next)) return false;
    _shared->data = std::move(next);
    return true;
}

bool PreferencesStore::put(const QString &key, nlohmann::json value) {
    std::vector<std::pair<QString, nlohmann::json>> values;
    values.emplace_back(key, std::move(value));
    return putAll(std::move(values));
}

bool PreferencesStore::putAll(std::vector<std::pair<QString, nlohmann::json>> values) {
    // Held from the copy to the swap: a second writer starts from the first one's result, so
    // neither loses the other's keys. The mutex is not recursive, so find and the getters must not
    // be called from here.
    std::lock_guard lock(_shared->mutex);
    if (!_shared->available) return false;
    // Checked after availability, so even an empty batch fails on an unavailable store.
    if (values.empty()) return true;
    nlohmann::json next = _shared->data;
    // Applied in order: a key given twice ends with its later value, and keys not named keep
    // theirs.
    for (auto &[key, value] : values) next[key.toStdString()] = std::move(value);
    if (!writeFile(_path, next)) return false;
    _shared->data = std::move(next);
    return true;
}
