#pragma once

#include <QString>

// Where every file of the client lives. Nobody else builds these paths.
// The home directory is the per-user application data folder (on Linux under
// the XDG data home); it is created owner-only (0700) on first use.
class AppPath {
public:
    static AppPath &instance();

    [[nodiscard]] QString homeDirPath() const;
    [[nodiscard]] QString databasePath() const;                          // home/database.sqlite
    [[nodiscard]] QString configFilePath() const;                        // home/config.yaml
    [[nodiscard]] QString profilesPath() const;                          // home/profiles
    [[nodiscard]] QString getProfilePath(const QString &id) const;       // home/profiles/<id>.yaml
    [[nodiscard]] QString getProvidersRootPath() const;                  // home/profiles/providers
    [[nodiscard]] QString getProvidersDirPath(const QString &id) const;  // home/profiles/providers/<id>
    [[nodiscard]] QString scriptsDirPath() const;                        // home/scripts
    [[nodiscard]] QString getScriptPath(const QString &id) const;        // home/scripts/<id>.js
    [[nodiscard]] QString backupFilePath() const;                        // home/backup.zip
    [[nodiscard]] QString restoreDirPath() const;                        // home/restore
    [[nodiscard]] QString sharedPreferencesPath() const;                 // home/shared_preferences.json
    [[nodiscard]] QString lockFilePath() const;                          // home/PelkoClient.lock
    [[nodiscard]] QString logsDirPath() const;                           // home/logs
    // The client's own scratch folder, home/tmp, owner-only (0700) like the
    // home: scratch files hold settings, databases and subscriptions, so they
    // never go to the shared temporary folder.
    [[nodiscard]] QString tempDirPath() const;
    // A new name on every call: tempDirPath() + "temp" + Utils::id(), no extension.
    [[nodiscard]] QString tempFilePath() const;
    [[nodiscard]] QString downloadDirPath() const;

    [[nodiscard]] QString executableDirPath() const;
    // ".exe" on Windows; the other platforms' executables have none.
    [[nodiscard]] QString executableExtension() const;
    [[nodiscard]] QString corePath() const;    // exe dir/PelkoClientCore[.exe]
    [[nodiscard]] QString helperPath() const;  // exe dir/PelkoClientHelperService[.exe]

private:
    AppPath() = default;
    [[nodiscard]] QString inHome(const QString &name) const;
};
