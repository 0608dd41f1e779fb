#pragma once

// The desktop's own proxy setting, kept in line with the registry's system
// proxy where the desktop has one (GNOME's org.gnome.system.proxy, KDE's
// kioslaverc), so programs that read the desktop's setting follow too. Like
// the registry claim, the mirror remembers what it replaces and puts it back
// only while the desktop still points at the client.

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

// Runs a program with its arguments (never through a shell); answers its
// standard output, or none when it cannot start, fails or outruns its limit.
class CommandRunner {
public:
    virtual ~CommandRunner() = default;
    [[nodiscard]] virtual std::optional<QString> run(const QStringList &argv) = 0;
};

class ProcessCommandRunner final : public CommandRunner {
public:
    explicit ProcessCommandRunner(std::chrono::milliseconds limit = std::chrono::milliseconds(3000)) : _limit(limit) {}
    [[nodiscard]] std::optional<QString> run(const QStringList &argv) override;

private:
    std::chrono::milliseconds _limit;
};

class DesktopProxyMirror {
public:
    virtual ~DesktopProxyMirror() = default;

    // Points the desktop's proxy at 127.0.0.1:port with the bypass list and
    // answers what it replaced; `earlier` when the desktop already pointed
    // there (so a second apply does not remember the client's own setting).
    [[nodiscard]] virtual QString apply(int port, const QList<QString> &bypass,
                                        const std::optional<QString> &earlier) = 0;
    // Puts `snapshot` back when the desktop still points at 127.0.0.1:port.
    virtual void release(int port, const QString &snapshot) = 0;

    // GNOME or KDE where found; none elsewhere, and none when the environment
    // variable PELKO_DESKTOP_PROXY is "off" (tests, which must never change
    // the desktop of whoever runs them).
    [[nodiscard]] static std::unique_ptr<DesktopProxyMirror>
    forThisDesktop(std::shared_ptr<CommandRunner> runner = nullptr);
    [[nodiscard]] static std::unique_ptr<DesktopProxyMirror> gnome(std::shared_ptr<CommandRunner> runner,
                                                                   QString program = QStringLiteral("gsettings"));
    // `readTool` and `writeTool`: kreadconfig6/kwriteconfig6 or their version 5.
    [[nodiscard]] static std::unique_ptr<DesktopProxyMirror> kde(std::shared_ptr<CommandRunner> runner,
                                                                 QString readTool, QString writeTool);
};
