#pragma once

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The current user's raw key-value store: one JSON object in the file
// "shared_preferences.json" (path given by the caller). Values are text,
// integer, boolean, double or lists of text. Every write replaces the file
// atomically with mode 0600. A file that exists but cannot be read as a JSON
// object makes the store unavailable: reads give nothing and writes fail, so a
// damaged file is never overwritten with an empty one (the caller decides what
// to do with it). Every store opened on one path in this process shares one
// copy of the contents, so two owners of the file (the settings and the
// gateway) never write back each other's stale keys; it may be used from any
// thread.
class PreferencesStore {
public:
    // Larger files are not read into memory: they are not a store of ours.
    static constexpr qint64 kMaxFileBytes = 64LL * 1024 * 1024;

    explicit PreferencesStore(QString filePath);

    [[nodiscard]] bool available() const;
    [[nodiscard]] const QString &filePath() const { return _path; }

    // Re-reads the file (another process may have written it).
    void reload();

    [[nodiscard]] bool contains(const QString &key) const;
    [[nodiscard]] std::optional<QString> getString(const QString &key) const;
    [[nodiscard]] std::optional<qint64> getInt(const QString &key) const;
    [[nodiscard]] std::optional<bool> getBool(const QString &key) const;
    [[nodiscard]] std::optional<double> getDouble(const QString &key) const;
    [[nodiscard]] std::optional<QStringList> getStringList(const QString &key) const;

    // True once the whole store is on disk.
    [[nodiscard]] bool setString(const QString &key, const QString &value);
    [[nodiscard]] bool setInt(const QString &key, qint64 value);
    [[nodiscard]] bool setBool(const QString &key, bool value);
    [[nodiscard]] bool setDouble(const QString &key, double value);
    [[nodiscard]] bool setStringList(const QString &key, const QStringList &value);
    // Several lists in one write of the file: all of them land, or none.
    [[nodiscard]] bool setStringLists(const std::vector<std::pair<QString, QStringList>> &lists);
    // A text and an integer in one write of the file: both land, or neither.
    [[nodiscard]] bool setStringAndInt(const QString &textKey, const QString &text, const QString &intKey,
                                       qint64 value);
    [[nodiscard]] bool remove(const QString &key);

    struct Shared;

private:
    [[nodiscard]] bool put(const QString &key, nlohmann::json value);
    [[nodiscard]] bool putAll(std::vector<std::pair<QString, nlohmann::json>> values);
    [[nodiscard]] std::optional<nlohmann::json> find(const QString &key) const;

    QString _path;
    std::shared_ptr<Shared> _shared;
};
