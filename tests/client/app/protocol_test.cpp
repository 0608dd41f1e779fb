// URL-scheme registration in the registry stand-in and the desktop entries
// that mirror it.

#include "common/desktop_hooks/protocol.h"
#include "platform/desktop/desktop_entry.h"
#include "platform/file_registry.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Registers each scheme through one Protocol, then reads the result back from two places: the
// registry file and that scheme's desktop entry. Both must hold the same program path, in quotes
// because of its space, followed by the placeholder for the opened link: %1 in the registry, %u in
// the entry.
TEST(Protocol, EveryStartWritesTheThreeSchemesWithTheQuotedCommand) {
    pelko::testing::TempDir dir;
    const QString exe = u"/opt/Pelko VPN/bin/PelkoClient"_s;  // a path with a space
    auto registry = std::make_shared<FileRegistry>(QString::fromStdString((dir.path() / "registry.json").string()));
    const QString entries = QString::fromStdString((dir.path() / "applications").string());
    const Protocol protocol(registry, exe, entries);
    EXPECT_EQ(Protocol::schemes(), (QStringList{u"clash"_s, u"clashmeta"_s, u"tarnvel"_s}));
    for (const QString &scheme : Protocol::schemes()) protocol.registerScheme(scheme);

    for (const QString &scheme : Protocol::schemes()) {
        SCOPED_TRACE(scheme.toStdString());
        const QString key = u"Software\\Classes\\"_s + scheme;
        // On Windows the presence of this value marks a key as a URL scheme, so it is there
        // without any text.
        EXPECT_EQ(registry->readString(key, u"URL Protocol"_s).value(), QString());
        EXPECT_EQ(registry->readString(key + u"\\shell\\open\\command"_s, QString()).value(),
                  u"\"/opt/Pelko VPN/bin/PelkoClient\" \"%1\""_s);
        const std::string entry = dir.read("applications/pelkoclient-" + scheme.toStdString() + ".desktop");
        EXPECT_NE(entry.find("MimeType=x-scheme-handler/" + scheme.toStdString() + ";\n"), std::string::npos);
        EXPECT_NE(entry.find("Exec=\"/opt/Pelko VPN/bin/PelkoClient\" %u\n"), std::string::npos);
    }

    // A moved program: the next start points the schemes at the new place.
    const Protocol moved(registry, u"/usr/bin/PelkoClient"_s, std::nullopt);
    // Both Protocol objects share one registry, so this replaces the command stored for clash
    // above.
    moved.registerScheme(u"clash"_s);
    EXPECT_EQ(registry->readString(u"Software\\Classes\\clash\\shell\\open\\command"_s, QString()).value(),
              u"\"/usr/bin/PelkoClient\" \"%1\""_s);
    // Values of the other type are told apart.
    EXPECT_EQ(registry->readDword(u"Software\\Classes\\clash"_s, u"URL Protocol"_s).error().kind,
              RegistryError::Kind::wrongType);
}

TEST(DesktopEntry, ExecQuoting) {
    struct Row {
        QString path;
        // No value for a path that gets no Exec line, such as the one with a line break.
        std::optional<QString> exec;
    };
    // Two escapes stack up, and C++ adds its own on top. Quoting puts a backslash before a quote,
    // dollar, backtick or backslash, then the entry's string format doubles each backslash. So one
    // backslash in the path ends as four in the file, written as eight here, and a percent sign is
    // doubled to keep it from reading as a field code.
    const Row rows[] = {
        {u"/usr/bin/PelkoClient"_s, u"\"/usr/bin/PelkoClient\" %u"_s},
        {u"/a b/c"_s, u"\"/a b/c\" %u"_s},
        {u"/a\"b"_s, u"\"/a\\\\\"b\" %u"_s},
        {u"/a$b`c"_s, u"\"/a\\\\$b\\\\`c\" %u"_s},
        {u"/a\\b"_s, u"\"/a\\\\\\\\b\" %u"_s},
        {u"/100%"_s, u"\"/100%%\" %u"_s},
        {u"/a\nb"_s, std::nullopt},
    };
    for (const Row &r : rows) EXPECT_EQ(DesktopEntry::execLine(r.path), r.exec) << r.path.toStdString();
}

}  // namespace
