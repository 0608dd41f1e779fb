#include "common/task/store/old_to_now_task.h"

#include "common/app_path.h"
#include "common/clock.h"
#include "common/file_ext.h"
#include "common/snowflake.h"
#include "common/task/store/restore_task.h"
#include "common/task/worker.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// One table for every kind: an old text id meets the same new id whether it
// names a script, a rule or a profile.
//
// The new ids follow from the old data alone, so converting the same data
// again gives the same ids: a start that stopped after the converted rows
// were written, but before the settings that say so were saved, converts the
// data again, and its rows and files then land on the first run's instead of
// beside them. The ids keep the layout of the generator's and grow in the
// order the data meets them (a list without order keys keeps its old order);
// their worker bits are 0, which the generator never gives, so they never
// meet an id the client makes.
class IdTable {
public:
    explicit IdTable(const Json &settings) {
        // A text that is not valid UTF-8 must not fail the conversion here.
        const std::string text = settings.dump(-1, ' ', false, Json::error_handler_t::replace);
        const QByteArray digest =
            QCryptographicHash::hash(QByteArrayView(text.data(), qsizetype(text.size())), QCryptographicHash::Sha256);
        quint64 seed = 0;
        for (int i = 0; i < 8; ++i) seed = (seed << 8) | quint8(digest.at(i));
        _firstSlot = qint64(seed & kSlotMask);
    }

    qint64 idFor(const QString &old) {
        auto it = _ids.find(old);
        if (it == _ids.end()) it = _ids.insert(old, next());
        return *it;
    }
    [[nodiscard]] std::optional<qint64> known(const QString &old) const {
        const auto it = _ids.constFind(old);
        if (it == _ids.constEnd()) return std::nullopt;
        return *it;
    }

private:
    static_assert(Snowflake::workerId != 0);
    // 40 bits of milliseconds leave room above for any count of ids.
    static constexpr quint64 kSlotMask = (quint64(1) << 40) - 1;
    static constexpr qint64 kPerSlot = 4096;  // the sequence's 12 bits

    qint64 next() {
        const qint64 n = _count++;
        return ((_firstSlot + n / kPerSlot) << 22) | (n % kPerSlot);
    }

    QHash<QString, qint64> _ids;
    qint64 _firstSlot = 0;
    qint64 _count = 0;
};

bool present(const Json &obj, const char *key) { return obj.contains(key) && !obj.at(key).is_null(); }

// An old profile id names its file in the source folder. Digits alone can
// never name anything else; an id such as "../x" would read and write outside
// the home, so any other id refuses the whole data.
bool isNumericId(const QString &id) {
    if (id.isEmpty() || id.size() > 20) return false;
    return std::all_of(id.begin(), id.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The profile's file under its new id. A profile without a file gets none;
// both paths must stay inside their folders before anything is read or written.
void copyProfileFile(const QString &oldId, qint64 newId, const QString &sourceRoot, const QString &targetRoot) {
    const QString from = _getProfilePath(sourceRoot, oldId);
    const QString to = _getProfilePath(targetRoot, QString::number(newId));
    if (!FileSystemEntityExt::isInside(sourceRoot, from) || !FileSystemEntityExt::isInside(targetRoot, to))
        throw std::runtime_error("the file of profile " + oldId.toStdString() + " lies outside its folder");
    if (!QFileInfo(from).isFile()) return;
    if (auto c = FileExt::safeCopy(from, to); !c) throw std::runtime_error(c.message.toStdString());
}

// Throws on a value that is not a text, as the conversion fails on it.
QString text(const Json &value, const char *what) {
    if (!value.is_string()) throw std::runtime_error(std::string(what) + " is not a text");
    return QString::fromStdString(value.get<std::string>());
}

const Json &listOrEmpty(const Json &obj, const char *key) {
    static const Json empty = Json::array();
    if (!present(obj, key)) return empty;
    const Json &v = obj.at(key);
    if (!v.is_array()) throw std::runtime_error(std::string(key) + " is not a list");
    return v;
}

Json &objectAt(Json &obj, const char *key) {
    Json &v = obj.at(key);
    if (!v.is_object()) throw std::runtime_error(std::string(key) + " is not an object");
    return v;
}

Rule readRule(Json &entry, IdTable &ids) {
    if (!entry.is_object()) throw std::runtime_error("rule entry is not an object");
    const qint64 id = ids.idFor(text(entry.contains("id") ? entry.at("id") : Json(), "rule id"));
    entry["id"] = id;
    if (!present(entry, "value")) throw std::runtime_error("rule entry has no value");
    Rule rule;
    rule.id = id;
    rule.value = text(entry.at("value"), "rule value");
    if (present(entry, "order")) rule.order = text(entry.at("order"), "rule order");
    return rule;
}

MigrationData convert(Json settings, const QString &sourceRoot, const QString &targetRoot) {
    if (!settings.is_object()) throw std::runtime_error("the settings are not an object");
    MigrationData out;
    IdTable ids(settings);

    if (settings.contains("accessControl")) {
        Json &access = settings["accessControl"];
        if (!access.is_object()) throw std::runtime_error("accessControl is not an object");
        access["enable"] = settings.contains("isAccessControl") ? settings["isAccessControl"] : Json();
        if (settings.contains("vpnProps")) objectAt(settings, "vpnProps")["accessControl"] = access;
    }
    if (settings.contains("vpnProps")) {
        Json &vpn = objectAt(settings, "vpnProps");
        vpn["accessControlProps"] = vpn.contains("accessControl") ? vpn["accessControl"] : Json();
    }
    settings["davProps"] = settings.contains("dav") ? settings["dav"] : Json();
    Json appSetting = settings.contains("appSetting") ? settings["appSetting"] : Json::object();
    if (!appSetting.is_object()) throw std::runtime_error("appSetting is not an object");
    appSetting["restoreStrategy"] = appSetting.contains("recoveryStrategy") ? appSetting["recoveryStrategy"] : Json();
    settings["appSettingProps"] = appSetting;
    settings["proxiesStyleProps"] = settings.contains("proxiesStyle") ? settings["proxiesStyle"] : Json();

    // Scripts: the newer list, else the older place inside scriptProps.
    Json scripts = listOrEmpty(settings, "scripts");
    if (scripts.empty() && present(settings, "scriptProps"))
        scripts = listOrEmpty(objectAt(settings, "scriptProps"), "scripts");
    const QDateTime now = Clock::instance().now();
    for (const Json &entry : scripts) {
        if (!entry.is_object()) throw std::runtime_error("script entry is not an object");
        if (!present(entry, "id") || !present(entry, "content") || !present(entry, "label")) continue;
        const QString oldId = text(entry.at("id"), "script id");
        const QString content = text(entry.at("content"), "script content");
        const QString label = text(entry.at("label"), "script label");
        const qint64 id = ids.idFor(oldId);
        if (auto w = FileExt::safeWriteAsString(_getScriptPath(targetRoot, QString::number(id)), content); !w)
            throw std::runtime_error(w.message.toStdString());
        Script script;
        script.id = id;
        script.label = label;
        script.lastUpdateTime = now;
        out.scripts.append(script);
    }

    if (present(settings, "rules")) {
        Json &rules = settings["rules"];
        if (!rules.is_array()) throw std::runtime_error("rules is not a list");
        for (Json &entry : rules) {
            out.rules.append(readRule(entry, ids));
            out.links.append(ProfileRuleLink{std::nullopt, out.rules.last().id, std::nullopt, std::nullopt});
        }
    }

    if (present(settings, "profiles")) {
        Json &profiles = settings["profiles"];
        if (!profiles.is_array()) throw std::runtime_error("profiles is not a list");
        for (Json &entry : profiles) {
            if (!entry.is_object()) throw std::runtime_error("profile entry is not an object");
            if (!present(entry, "id")) continue;
            const QString oldId = text(entry.at("id"), "profile id");
            if (!isNumericId(oldId)) throw std::runtime_error("a profile id is not a number");
            const qint64 id = ids.idFor(oldId);
            entry["id"] = id;
            if (entry.contains("overwrite")) {
                // Worked on as a copy: the entry gains keys below, which moves its members.
                Json overwrite = objectAt(entry, "overwrite");
                if (present(overwrite, "standardOverwrite")) {
                    Json &standard = objectAt(overwrite, "standardOverwrite");
                    if (present(standard, "addedRules")) {
                        Json &added = standard["addedRules"];
                        if (!added.is_array()) throw std::runtime_error("addedRules is not a list");
                        for (Json &rule : added) {
                            out.rules.append(readRule(rule, ids));
                            out.links.append(ProfileRuleLink{id, out.rules.last().id, RuleScene::added, std::nullopt});
                        }
                    }
                    for (const Json &disabled : listOrEmpty(standard, "disabledRuleIds")) {
                        if (const auto ruleId = ids.known(text(disabled, "disabled rule id")))
                            out.links.append(ProfileRuleLink{id, *ruleId, RuleScene::disabled, std::nullopt});
                    }
                }
                std::optional<Json> scriptId;
                if (present(overwrite, "scriptOverwrite")) {
                    const Json &scriptOverwrite = objectAt(overwrite, "scriptOverwrite");
                    std::optional<qint64> known;
                    if (present(scriptOverwrite, "scriptId"))
                        known = ids.known(text(scriptOverwrite.at("scriptId"), "scriptId"));
                    scriptId = known ? Json(*known) : Json();
                }
                const Json type = overwrite.contains("type") ? overwrite["type"] : Json();
                entry["overwrite"] = std::move(overwrite);
                if (scriptId) entry["scriptId"] = *scriptId;
                entry["overwriteType"] = type;
            }
            copyProfileFile(oldId, id, sourceRoot, targetRoot);
            out.profiles.append(Profile::fromJson(entry));
        }
    }

    std::optional<qint64> current;
    if (present(settings, "currentProfileId"))
        current = ids.known(text(settings["currentProfileId"], "currentProfileId"));
    settings["currentProfileId"] = current ? Json(*current) : Json();

    out.configMap = std::move(settings);
    return out;
}

}  // namespace

Result<MigrationData> _oldToNowTask(Json settings, const QString &sourceRoot, const QString &targetRoot) {
    try {
        return Result<MigrationData>::success(convert(std::move(settings), sourceRoot, targetRoot));
    } catch (const std::exception &e) {
        return Result<MigrationData>::error(QString::fromUtf8(e.what()));
    }
}

QCoro::Task<Result<MigrationData>> oldToNowTask(Json settings) {
    const QString home = AppPath::instance().homeDirPath();
    auto job = pelko::task::runInWorker(
        [settings = std::move(settings), home] { return _oldToNowTask(settings, home, home); });
    co_return co_await job;
}
