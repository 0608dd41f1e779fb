/*
 * Registers an executable as the handler of a link scheme. registerScheme builds the class key
 * from the scheme, takes the command text from commandFor, and skips whichever destination the
 * constructor got as null or none. The outcomes of the writes are dropped, so a caller hears of no
 * failure.
 */
#include "common/desktop_hooks/protocol.h"

#include "platform/desktop/desktop_entry.h"
#include "platform/registry.h"

#include <QStringList>

using namespace Qt::StringLiterals;

Protocol::Protocol(std::shared_ptr<Registry> registry, QString executablePath, std::optional<QString> desktopEntryDir)
    : _registry(std::move(registry)), _executable(std::move(executablePath)),
      _desktopEntryDir(std::move(desktopEntryDir)) {}

const QStringList &Protocol::schemes() {
    static const QStringList list{u"clash"_s, u"clashmeta"_s, u"tarnvel"_s};
    return list;
}

// For C:\My Apps\x.exe this gives "C:\My Apps\x.exe" "%1": the quotes keep a path with spaces one
// argument.
QString Protocol::commandFor(const QString &executablePath) { return u'"' + executablePath + u"\" \"%1\""_s; }

void Protocol::registerScheme(const QString &scheme) const {
    if (_registry) {
        const QString key = u"Software\\Classes\\"_s + scheme;
        // Each write stands alone: a failure leaves the rest to be tried.
        (void)_registry->writeString(key, u"URL Protocol"_s, QString());
        (void)_registry->writeString(key + u"\\shell\\open\\command"_s, QString(), commandFor(_executable));
    }
    if (_desktopEntryDir) (void)DesktopEntry::writeSchemeHandler(*_desktopEntryDir, scheme, _executable);
}
