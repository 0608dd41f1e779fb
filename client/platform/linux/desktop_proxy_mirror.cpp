/*
 * Points the desktop's proxy settings at a local port and later puts the earlier ones back, by
 * running the desktop's own command-line tools. apply returns a JSON snapshot of the settings,
 * which the caller passes to release, and also to a later apply as the earlier one. Both steps
 * first ask pointsAt whether the settings still name this port. forThisDesktop picks the KDE or
 * GNOME variant by environment and installed tools, or returns null.
 */
#include "platform/desktop_proxy_mirror.h"

#include "common/json.h"

#include <QProcess>
#include <QStandardPaths>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// GVariant text of a string: single quotes, with quote and backslash escaped.
QString gvariantString(const QString &s) {
    // Backslashes go first; in the other order, those added before quotes would be doubled too.
    // The text it's becomes 'it\'s'.
    QString out = s;
    out.replace(u'\\', u"\\\\"_s).replace(u'\'', u"\\'"_s);
    return u'\'' + out + u'\'';
}

QString gvariantStrings(const QStringList &list) {
    QStringList quoted;
    for (const QString &s : list) quoted.push_back(gvariantString(s));
    return u'[' + quoted.join(u", "_s) + u']';
}

QString snapshotText(const QList<std::pair<QString, QString>> &values) {
    Json o = Json::object();
    for (const auto &[k, v] : values) o[k.toStdString()] = v.toStdString();
    return pelko::json::dumpText(o);
}

// Text that is not a JSON object gives an empty list, and entries that are not strings are
// skipped. With an empty list, release restores nothing and just switches the proxy off.
QList<std::pair<QString, QString>> snapshotValues(const QString &text) {
    QList<std::pair<QString, QString>> out;
    const auto parsed = pelko::json::parse(text);
    if (!parsed.value || !parsed.value->is_object()) return out;
    for (const auto &[k, v] : parsed.value->items())
        if (v.is_string()) out.push_back({QString::fromStdString(k), QString::fromStdString(v.get<std::string>())});
    return out;
}

// Values stay in the GVariant text that gsettings prints, quotes included, so a snapshot can be
// written back without quoting it again. Snapshot keys are the schema and the key joined by a
// space.
class GnomeMirror final : public DesktopProxyMirror {
public:
    GnomeMirror(std::shared_ptr<CommandRunner> runner, QString program)
        : _run(std::move(runner)), _program(std::move(program)) {}

    QString apply(int port, const QList<QString> &bypass, const std::optional<QString> &earlier) override {
        // If the settings already point at this port, a new snapshot would record the client's own
        // proxy as the user's choice, so the earlier one is kept. Without an earlier one, the
        // current values are taken whatever they are.
        const QString snapshot = earlier && pointsAt(port) ? *earlier : take();
        const QString host = gvariantString(u"127.0.0.1"_s);
        // Addresses and the ignore list are written before the mode, so the manual proxy is not
        // switched on with old hosts or ports.
        for (const char *schema : {"http", "https", "socks"}) {
            const QString s = u"org.gnome.system.proxy."_s + QString::fromLatin1(schema);
            set(s, u"host"_s, host);
            set(s, u"port"_s, QString::number(port));
        }
        set(kProxy, u"ignore-hosts"_s,
            gvariantStrings(QStringList{u"localhost"_s, u"127.0.0.0/8"_s, u"::1"_s} + QStringList(bypass)));
        set(kProxy, u"mode"_s, gvariantString(u"manual"_s));
        return snapshot;
    }

    void release(int port, const QString &snapshot) override {
        // Settings that no longer name this port were changed by someone else since apply, and
        // restoring over them would undo that choice.
        if (!pointsAt(port)) return;
        QString mode;
        for (const auto &[key, value] : snapshotValues(snapshot)) {
            // Splits at the last space: "org.gnome.system.proxy.http port" gives the schema
            // "org.gnome.system.proxy.http" and the key "port". A key without a space is ignored.
            const qsizetype dot = key.lastIndexOf(u' ');
            if (dot < 0) continue;
            // The mode last, so nothing points at a half-restored setting.
            if (key == kProxy + u" mode"_s) mode = value;
            else set(key.left(dot), key.mid(dot + 1), value);
        }
        set(kProxy, u"mode"_s, mode.isEmpty() ? gvariantString(u"none"_s) : mode);
    }

private:
    inline static const QString kProxy = u"org.gnome.system.proxy"_s;

    // None means the command failed. Trimming drops the newline after the printed value, which the
    // comparisons in pointsAt depend on.
    std::optional<QString> get(const QString &schema, const QString &key) {
        const auto out = _run->run({_program, u"get"_s, schema, key});
        if (!out) return std::nullopt;
        return out->trimmed();
    }
    void set(const QString &schema, const QString &key, const QString &value) {
        (void)_run->run({_program, u"set"_s, schema, key, value});
    }
    // Compares the mode and the http pair only; https and socks are not looked at. A failed read
    // equals no expected text, so it counts as not pointing here.
    bool pointsAt(int port) {
        return get(kProxy, u"mode"_s) == gvariantString(u"manual"_s) &&
               get(kProxy + u".http"_s, u"host"_s) == gvariantString(u"127.0.0.1"_s) &&
               get(kProxy + u".http"_s, u"port"_s) == QString::number(port);
    }
    QString take() {
        QList<std::pair<QString, QString>> values;
        const QList<std::pair<QString, QString>> keys{{kProxy, u"mode"_s},
                                                      {kProxy, u"ignore-hosts"_s},
                                                      {kProxy + u".http"_s, u"host"_s},
                                                      {kProxy + u".http"_s, u"port"_s},
                                                      {kProxy + u".https"_s, u"host"_s},
                                                      {kProxy + u".https"_s, u"port"_s},
                                                      {kProxy + u".socks"_s, u"host"_s},
                                                      {kProxy + u".socks"_s, u"port"_s}};
        // A key that cannot be read is left out of the snapshot, and release then leaves it alone.
        for (const auto &[schema, key] : keys)
            if (const auto v = get(schema, key)) values.push_back({schema + u' ' + key, *v});
        return snapshotText(values);
    }

    std::shared_ptr<CommandRunner> _run;
    QString _program;
};

// Works on the "Proxy Settings" group of kioslaverc with plain text values, so nothing is quoted
// here as it is for GNOME. Each round of changes ends with notify.
class KdeMirror final : public DesktopProxyMirror {
public:
    KdeMirror(std::shared_ptr<CommandRunner> runner, QString readTool, QString writeTool)
        : _run(std::move(runner)), _read(std::move(readTool)), _write(std::move(writeTool)) {}

    QString apply(int port, const QList<QString> &bypass, const std::optional<QString> &earlier) override {
        const QString snapshot = earlier && pointsAt(port) ? *earlier : take();
        const QString at = u"127.0.0.1 "_s + QString::number(port);
        set(u"httpProxy"_s, u"http://"_s + at);
        set(u"httpsProxy"_s, u"http://"_s + at);
        set(u"socksProxy"_s, u"socks://"_s + at);
        set(u"NoProxyFor"_s, (QStringList{u"localhost"_s, u"127.0.0.1"_s} + QStringList(bypass)).join(u','));
        set(u"ProxyType"_s, u"1"_s);
        notify();
        return snapshot;
    }

    void release(int port, const QString &snapshot) override {
        if (!pointsAt(port)) return;
        // Used when the snapshot has no ProxyType or an empty one. The type is written after the
        // addresses, so it does not take effect over half-restored values.
        QString type = u"0"_s;
        for (const auto &[key, value] : snapshotValues(snapshot)) {
            if (key == u"ProxyType"_s) type = value.isEmpty() ? u"0"_s : value;
            else set(key, value);
        }
        set(u"ProxyType"_s, type);
        notify();
    }

private:
    inline static const QStringList kKeys{u"ProxyType"_s, u"httpProxy"_s, u"httpsProxy"_s, u"socksProxy"_s,
                                          u"NoProxyFor"_s};

    std::optional<QString> get(const QString &key) {
        const auto out =
            _run->run({_read, u"--file"_s, u"kioslaverc"_s, u"--group"_s, u"Proxy Settings"_s, u"--key"_s, key});
        if (!out) return std::nullopt;
        return out->trimmed();
    }
    void set(const QString &key, const QString &value) {
        QStringList argv{_write, u"--file"_s, u"kioslaverc"_s, u"--group"_s, u"Proxy Settings"_s, u"--key"_s, key};
        // An empty value removes the entry. A setting that was empty when the snapshot was taken
        // is thus cleared by release instead of keeping the client's address.
        if (value.isEmpty()) argv.push_back(u"--delete"_s);
        else argv.push_back(value);
        (void)_run->run(argv);
    }
    void notify() {
        // Running programs re-read the setting on this signal.
        (void)_run->run({u"dbus-send"_s, u"--type=signal"_s, u"/KIO/Scheduler"_s,
                         u"org.kde.KIO.Scheduler.reparseSlaveConfiguration"_s, u"string:"_s});
    }
    // A change to ProxyType or to httpProxy alone is enough to make release leave everything as it
    // is.
    bool pointsAt(int port) {
        return get(u"ProxyType"_s) == u"1"_s && get(u"httpProxy"_s) == u"http://127.0.0.1 "_s + QString::number(port);
    }
    QString take() {
        QList<std::pair<QString, QString>> values;
        for (const QString &key : kKeys)
            if (const auto v = get(key)) values.push_back({key, *v});
        return snapshotText(values);
    }

    std::shared_ptr<CommandRunner> _run;
    QString _read;
    QString _write;
};

}  // namespace

// Runs the program directly, without a shell, so the arguments need no shell quoting. A start
// failure, a timeout, a crash and a non-zero exit code all give none; success with no output gives
// an empty string.
std::optional<QString> ProcessCommandRunner::run(const QStringList &argv) {
    if (argv.isEmpty()) return std::nullopt;
    QProcess p;
    p.setProgram(argv.front());
    p.setArguments(argv.mid(1));
    // A tool that asks for input sees end of file at once instead of waiting until the limit.
    p.setStandardInputFile(QProcess::nullDevice());
    p.start();
    // The limit applies to starting and to finishing separately, so a call can block for nearly
    // twice as long, plus up to a second after a kill.
    if (!p.waitForStarted(int(_limit.count()))) return std::nullopt;
    if (!p.waitForFinished(int(_limit.count()))) {
        p.kill();
        p.waitForFinished(1000);
        return std::nullopt;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return std::nullopt;
    return QString::fromUtf8(p.readAllStandardOutput());
}

std::unique_ptr<DesktopProxyMirror> DesktopProxyMirror::gnome(std::shared_ptr<CommandRunner> runner, QString program) {
    return std::make_unique<GnomeMirror>(std::move(runner), std::move(program));
}

std::unique_ptr<DesktopProxyMirror> DesktopProxyMirror::kde(std::shared_ptr<CommandRunner> runner, QString readTool,
                                                            QString writeTool) {
    return std::make_unique<KdeMirror>(std::move(runner), std::move(readTool), std::move(writeTool));
}

// A null result means there is no mirror to use, so callers must test for it. A null runner is
// replaced by one that starts real processes.
std::unique_ptr<DesktopProxyMirror> DesktopProxyMirror::forThisDesktop(std::shared_ptr<CommandRunner> runner) {
    if (qEnvironmentVariable("PELKO_DESKTOP_PROXY") == u"off"_s) return nullptr;
    if (!runner) runner = std::make_shared<ProcessCommandRunner>();
    if (qEnvironmentVariable("XDG_CURRENT_DESKTOP").contains(u"KDE"_s, Qt::CaseInsensitive)) {
        // Tries the newer pair first and accepts a pair only when both its tools are found, so
        // reading and writing use the same generation. If neither pair is complete, the search
        // goes on to gsettings.
        for (const auto &[read, write] :
             {std::pair{u"kreadconfig6"_s, u"kwriteconfig6"_s}, std::pair{u"kreadconfig5"_s, u"kwriteconfig5"_s}}) {
            const QString r = QStandardPaths::findExecutable(read);
            const QString w = QStandardPaths::findExecutable(write);
            if (!r.isEmpty() && !w.isEmpty()) return kde(runner, r, w);
        }
    }
    const QString gsettings = QStandardPaths::findExecutable(u"gsettings"_s);
    // Finding the tool is not enough, because the proxy schema may not be installed; a trial read
    // of the mode settles it.
    if (!gsettings.isEmpty() && runner->run({gsettings, u"get"_s, u"org.gnome.system.proxy"_s, u"mode"_s}))
        return gnome(runner, gsettings);
    return nullptr;
}
