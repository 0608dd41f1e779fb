/*
 * Keeps registry values in one JSON document on disk. The typed readers go through readData, which
 * uses either the reading a snapshot holds or a fresh load of the file, and then check and convert
 * the data themselves. The single-value writers and deleteValue end in writeValues, which loads,
 * edits and replaces the whole file while it holds a lock file. A reading with an error stops both
 * paths before its document is used, and an object that holds a reading refuses writes.
 */
#include "platform/file_registry.h"

#include "common/json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <nlohmann/json.hpp>

#include <optional>

using namespace Qt::StringLiterals;

// The default state, an empty object with no error, also stands for a file that does not exist, so
// a missing registry reads as an empty one. Test error before doc: after a failed parse doc need
// not be an object.
struct FileRegistry::Reading {
    nlohmann::json doc = nlohmann::json::object();
    QString error;  // empty when the document is usable
};

namespace {

// Registry files are tiny; anything larger is not ours.
constexpr qint64 kMaxFileBytes = 1 << 20;

using Loaded = FileRegistry::Reading;

Loaded load(const QString &path) {
    Loaded out;
    QFile f(path);
    if (!f.exists()) return out;
    if (!f.open(QIODevice::ReadOnly)) {
        out.error = f.errorString();
        return out;
    }
    // Checked before readAll so that an oversized file is not brought into memory. A file of
    // exactly 1048576 bytes still passes.
    if (f.size() > kMaxFileBytes) {
        out.error = u"registry file too large"_s;
        return out;
    }
    const QByteArray bytes = f.readAll();
    out.doc = pelko::json::parseOrDiscarded<nlohmann::json>(bytes);
    // Valid JSON with an array or a number at the top is refused as well, because the lookups and
    // edits that follow count on an object.
    if (!out.doc.is_object()) out.error = u"registry file unreadable"_s;
    return out;
}

const QString kSnapshotWrite = u"a snapshot of the registry cannot be written"_s;

// Lookups use this lower-case form as it is, so a key spelled with capitals in the file itself is
// not found. Value names do not pass through here and stay case-sensitive.
std::string keyName(const QString &keyPath) { return keyPath.toLower().toStdString(); }

RegistryError failure(RegistryError::Kind kind, QString message) { return RegistryError{kind, std::move(message)}; }

}  // namespace

FileRegistry::FileRegistry(QString filePath) : _path(std::move(filePath)) {}

FileRegistry::FileRegistry(QString filePath, std::shared_ptr<const Reading> held)
    : _path(std::move(filePath)), _held(std::move(held)) {}

// A failed load is held like a good one: the snapshot is still created, and its reads then report
// the error as unreadable.
std::unique_ptr<Registry> FileRegistry::snapshot() const {
    return std::make_unique<FileRegistry>(_path, std::make_shared<const Reading>(load(_path)));
}

QString FileRegistry::defaultPath() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(base).filePath(u"pelkovpn/registry.json"_s);
}

namespace {
// The "data" of a value of the given type, read from the snapshot's reading
// or, without one, from a fresh copy of the file.
Result<nlohmann::json, RegistryError> readData(const Loaded *held, const QString &path, const QString &keyPath,
                                               const QString &valueName, const char *type) {
    using Kind = RegistryError::Kind;
    // Declared outside the branch because held points into it until the function returns.
    std::optional<Loaded> fresh;
    if (!held) held = &fresh.emplace(load(path));
    const Loaded &l = *held;
    if (!l.error.isEmpty()) return failure(Kind::unreadable, l.error);
    const auto key = l.doc.find(keyName(keyPath));
    if (key == l.doc.end() || !key->is_object()) return failure(Kind::notFound, u"not found"_s);
    const auto value = key->find(valueName.toStdString());
    if (value == key->end()) return failure(Kind::notFound, u"not found"_s);
    // The object test comes first, since value() throws on other JSON types. The contains test
    // matters too: the const lookup below must not be given an absent name.
    if (!value->is_object() || value->value("type", std::string()) != type || !value->contains("data"))
        return failure(Kind::wrongType, u"wrong type"_s);
    return (*value)["data"];
}
}  // namespace

Result<quint32, RegistryError> FileRegistry::readDword(const QString &keyPath, const QString &valueName) const {
    const auto data = readData(_held.get(), _path, keyPath, valueName, "dword");
    if (!data) return data.error();
    // Negative numbers and fractions are not stored as unsigned, so they fail here. The range is
    // tested in 64 bits before narrowing: 4294967295 passes, while 4294967296 would otherwise wrap
    // to 0.
    if (!data->is_number_unsigned() || data->get<quint64>() > 0xFFFFFFFFu)
        return failure(RegistryError::Kind::wrongType, u"wrong type"_s);
    return quint32(data->get<quint64>());
}

Result<void, RegistryError> FileRegistry::writeDword(const QString &keyPath, const QString &valueName, quint32 value) {
    return writeValues({RegistryWrite{keyPath, valueName, value}});
}

Result<QString, RegistryError> FileRegistry::readString(const QString &keyPath, const QString &valueName) const {
    const auto data = readData(_held.get(), _path, keyPath, valueName, "sz");
    if (!data) return data.error();
    if (!data->is_string()) return failure(RegistryError::Kind::wrongType, u"wrong type"_s);
    return QString::fromStdString(data->get<std::string>());
}

Result<void, RegistryError> FileRegistry::writeString(const QString &keyPath, const QString &valueName,
                                                      const QString &value) {
    return writeValues({RegistryWrite{keyPath, valueName, value}});
}

Result<QByteArray, RegistryError> FileRegistry::readBinary(const QString &keyPath, const QString &valueName) const {
    const auto data = readData(_held.get(), _path, keyPath, valueName, "binary");
    if (!data) return data.error();
    if (!data->is_string()) return failure(RegistryError::Kind::wrongType, u"wrong type"_s);
    // With the abort option a stray character makes decoding fail; without it such characters
    // would be skipped and altered bytes returned.
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(data->get<std::string>()),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return failure(RegistryError::Kind::unreadable, u"binary value damaged"_s);
    return *decoded;
}

Result<void, RegistryError> FileRegistry::writeBinary(const QString &keyPath, const QString &valueName,
                                                      const QByteArray &value) {
    return writeValues({RegistryWrite{keyPath, valueName, value}});
}

Result<void, RegistryError> FileRegistry::deleteValue(const QString &keyPath, const QString &valueName) {
    if (_held) return failure(RegistryError::Kind::unwritable, kSnapshotWrite);
    // This look takes no lock and only decides whether a write is needed. writeValues loads the
    // file again under the lock and copes with a key that has gone in the meantime.
    const Loaded l = load(_path);
    if (!l.error.isEmpty()) return failure(RegistryError::Kind::unreadable, l.error);
    const auto key = l.doc.find(keyName(keyPath));
    // Nothing to remove: the file is not touched.
    if (key == l.doc.end() || !key->is_object() || !key->contains(valueName.toStdString()))
        return Result<void, RegistryError>::success();
    return writeValues({RegistryWrite{keyPath, valueName, std::monostate{}}});
}

// Applies the batch in list order to one document and commits once, so either all of the writes
// reach the file or none do. When two writes name the same value, the later one wins.
Result<void, RegistryError> FileRegistry::writeValues(const QList<RegistryWrite> &writes) {
    using Kind = RegistryError::Kind;
    if (_held) return failure(Kind::unwritable, kSnapshotWrite);
    const QFileInfo info(_path);
    // The folder has to exist before the lock, because the lock file is created inside it.
    if (!QDir().mkpath(info.absolutePath())) return failure(Kind::unwritable, u"cannot create the registry folder"_s);
    QLockFile lock(_path + u".lock"_s);
    // A lock older than 10 seconds may be treated as left over; otherwise the call blocks for up
    // to 5 seconds before it gives up.
    lock.setStaleLockTime(10000);
    if (!lock.tryLock(5000)) return failure(Kind::unwritable, u"registry is locked"_s);
    // Loaded only once the lock is held, so the edits build on what the previous writer committed.
    Loaded l = load(_path);
    // A damaged hive is never overwritten: what it held may still be recovered.
    if (!l.error.isEmpty()) return failure(Kind::unreadable, l.error);
    for (const RegistryWrite &w : writes) {
        const std::string name = w.valueName.toStdString();
        // An empty alternative means removal. It uses find rather than operator[] so that removing
        // from an absent key does not create that key; erasing an absent name does nothing.
        if (std::holds_alternative<std::monostate>(w.value)) {
            if (const auto key = l.doc.find(keyName(w.keyPath)); key != l.doc.end() && key->is_object())
                key->erase(name);
            continue;
        }
        // operator[] adds a null entry for a new key, which the next line turns into an object. An
        // existing entry that is not an object is replaced the same way.
        auto &key = l.doc[keyName(w.keyPath)];
        if (!key.is_object()) key = nlohmann::json::object();
        if (const auto *dword = std::get_if<quint32>(&w.value)) key[name] = {{"type", "dword"}, {"data", *dword}};
        else if (const auto *text = std::get_if<QString>(&w.value))
            key[name] = {{"type", "sz"}, {"data", text->toStdString()}};
        else key[name] = {{"type", "binary"}, {"data", std::get<QByteArray>(w.value).toBase64().toStdString()}};
    }
    QSaveFile out(_path);
    if (!out.open(QIODevice::WriteOnly)) return failure(Kind::unwritable, out.errorString());
    const std::string text = l.doc.dump(2);
    out.write(text.data(), qint64(text.size()));
    // Set on the temporary file before commit renames it, so the new content appears under the
    // real name with owner-only access. A failed write above is remembered by QSaveFile and makes
    // commit fail.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!out.commit()) return failure(Kind::unwritable, out.errorString());
    return Result<void, RegistryError>::success();
}

std::shared_ptr<Registry> currentUserRegistry() { return std::make_shared<FileRegistry>(FileRegistry::defaultPath()); }
