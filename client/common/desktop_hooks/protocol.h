#pragma once

// Registers the client as the handler of a URL scheme for the current user:
// the registry class "Software\Classes\<scheme>" with the empty value
// "URL Protocol" and the command "\"<executable>\" \"%1\"" under
// "shell\open\command". Rewritten at every start, so a moved program is found
// again. Where the desktop reads scheme handlers from XDG desktop entries, an
// entry is written there too. Failures are ignored: scheme links then do not
// reach the client.

#include <QString>

#include <memory>
#include <optional>

class Registry;

class Protocol {
public:
    // `desktopEntryDir`: where the XDG entries go (none: no mirroring).
    Protocol(std::shared_ptr<Registry> registry, QString executablePath, std::optional<QString> desktopEntryDir);

    // The schemes registered at every start, in this order.
    static const QStringList &schemes();
    // The command value: the executable path and the link, each in double quotes.
    [[nodiscard]] static QString commandFor(const QString &executablePath);

    void registerScheme(const QString &scheme) const;

private:
    std::shared_ptr<Registry> _registry;
    QString _executable;
    std::optional<QString> _desktopEntryDir;
};
