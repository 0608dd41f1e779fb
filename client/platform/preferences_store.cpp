#include "platform/preferences_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {
constexpr qint64 kMaxStoreBytes = 64LL * 1024 * 1024;
}

PreferencesStore::PreferencesStore(QString filePath) : _path(std::move(filePath)) { reload(); }

void PreferencesStore::reload() {
    QFile f(_path);
    if (!f.exists()) {
        _data = nlohmann::json::object();
        _available = true;
        return;
    }
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxStoreBytes) {
        _available = false;
        return;
    }
    const QByteArray bytes = f.readAll();
    auto parsed = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!parsed.is_object()) {
        _available = false;
        return;
    }
    _data = std::move(parsed);
    _available = true;
}

const nlohmann::json *PreferencesStore::find(const QString &key) const {
    if (!_available) return nullptr;
    const auto it = _data.find(key.toStdString());
    return it == _data.end() ? nullptr : &*it;
}

bool PreferencesStore::contains(const QString &key) const { return find(key) != nullptr; }

std::optional<QString> PreferencesStore::getString(const QString &key) const {
    const auto *v = find(key);
    if (!v || !v->is_string()) return std::nullopt;
    return QString::fromStdString(v->get<std::string>());
}

std::optional<qint64> PreferencesStore::getInt(const QString &key) const {
    const auto *v = find(key);
    if (!v || !v->is_number_integer()) return std::nullopt;
    return v->get<qint64>();
}

std::optional<bool> PreferencesStore::getBool(const QString &key) const {
    const auto *v = find(key);
    if (!v || !v->is_boolean()) return std::nullopt;
    return v->get<bool>();
}

std::optional<double> PreferencesStore::getDouble(const QString &key) const {
    const auto *v = find(key);
    if (!v || !v->is_number()) return std::nullopt;
    return v->get<double>();
}

std::optional<QStringList> PreferencesStore::getStringList(const QString &key) const {
    const auto *v = find(key);
    if (!v || !v->is_array()) return std::nullopt;
    QStringList out;
    for (const auto &e : *v) {
        if (!e.is_string()) return std::nullopt;
        out.append(QString::fromStdString(e.get<std::string>()));
    }
    return out;
}

bool PreferencesStore::setString(const QString &key, const QString &value) { return put(key, value.toStdString()); }
bool PreferencesStore::setInt(const QString &key, qint64 value) { return put(key, value); }
bool PreferencesStore::setBool(const QString &key, bool value) { return put(key, value); }
bool PreferencesStore::setDouble(const QString &key, double value) { return put(key, value); }

bool PreferencesStore::setStringList(const QString &key, const QStringList &value) {
    nlohmann::json arr = nlohmann::json::array();
    for (const auto &s : value) arr.push_back(s.toStdString());
    return put(key, std::move(arr));
}

bool PreferencesStore::remove(const QString &key) {
    if (!_available) return false;
    if (!_data.contains(key.toStdString())) return true;
    nlohmann::json next = _data;
    next.erase(key.toStdString());
    return commit(next);
}

bool PreferencesStore::put(const QString &key, nlohmann::json value) {
    if (!_available) return false;
    nlohmann::json next = _data;
    next[key.toStdString()] = std::move(value);
    return commit(next);
}

bool PreferencesStore::commit(const nlohmann::json &next) {
    QDir().mkpath(QFileInfo(_path).absolutePath());
    QSaveFile f(_path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const std::string text = next.dump();
    if (f.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
        f.cancelWriting();
        return false;
    }
    if (!f.commit()) return false;
    QFile::setPermissions(_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    _data = next;
    return true;
}
