// Runs the WebDAV password path of Preferences against the real secure storage
// of this session. Exit 0: passed; 1: failed (reason on stdout); 77: the
// secure storage service is not usable here.

#include "models/preferences.h"
#include "platform/keychain_secure_storage.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <cstdio>

namespace {
// Saves a config holding a known WebDAV password through Preferences, then checks in turn that the
// password is absent from the store file, present in the keychain, merged back when a second
// Preferences reads the file, and gone after a reset. The first check that fails ends the run.
// main starts the coroutine from the event loop and hands its result on as the process exit code;
// 2 means no store path was given.
const QString kService = QStringLiteral("Pelko VPN test");

int fail(const char *why) {
    std::printf("FAIL: %s\n", why);
    return 1;
}

QCoro::Task<int> probe(QString storePath) {
    auto keychain = std::make_shared<KeychainSecureStorage>(kService);
    // Only an error of kind unusable ends the run here; other write errors fall through to the
    // checks below.
    const auto check = co_await keychain->write(QStringLiteral("probe"), QStringLiteral("x"));
    if (!check && check.error().kind == SecureError::Kind::unusable) {
        std::printf("UNUSABLE: %s\n", qPrintable(check.error().message));
        co_return 77;
    }
    (void)co_await keychain->remove(QStringLiteral("probe"));

    Config c;
    c.davProps = DAVProps{QStringLiteral("https://dav.example/"), QStringLiteral("me"), QStringLiteral("s3cret-pw"),
                          QStringLiteral("backup.zip")};
    {
        // The block destroys this instance before the file is read, so the later read cannot be
        // answered from its memory.
        Preferences prefs(storePath, keychain);
        if (!co_await prefs.saveConfig(c)) co_return fail("saveConfig");
    }
    QFile f(storePath);
    if (!f.open(QIODevice::ReadOnly)) co_return fail("store file missing");
    if (f.readAll().contains("s3cret-pw")) co_return fail("password in the store file");

    const auto stored = co_await keychain->read(Preferences::kDavPasswordEntry);
    if (!stored || stored.value() != QStringLiteral("s3cret-pw")) co_return fail("password not in secure storage");

    Preferences again(storePath, keychain);
    const auto map = co_await again.getConfigMap();
    if (!map || (*map)["davProps"]["password"] != "s3cret-pw") co_return fail("password not put back on read");

    if (!co_await again.clearPreferences()) co_return fail("clearPreferences");
    const auto gone = co_await keychain->read(Preferences::kDavPasswordEntry);
    // Any error other than notFound fails too, so a storage that merely stops answering does not
    // count as a removal.
    if (gone || gone.error().kind != SecureError::Kind::notFound) co_return fail("secret survived the reset");
    std::printf("OK\n");
    co_return 0;
}
}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    // QCoreApplication::exit() does nothing before exec() runs, so the probe starts from inside
    // the loop.
    QTimer::singleShot(0, &app, [path] {
        // The path is a parameter because it is copied into the coroutine frame, while a capture
        // would die with the temporary lambda.
        [](QString p) -> QCoro::Task<> {
            const int rc = co_await probe(p);
            std::fflush(stdout);
            QCoreApplication::exit(rc);
        }(path);
    });
    return QCoreApplication::exec();
}
