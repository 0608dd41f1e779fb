#pragma once

// The look a picture is drawn in, set up as the program sets it up: the
// language through the global state's locale road into the program's own
// languages (the client's catalogues and the toolkit's translations, which
// turn Persian right to left), light or dark through the theme manager over
// the desktop's theme host. Both follow the container's settings, changed as
// the screens change them; nothing is set on the catalogues or the theme by
// hand, so a picture shows what a user of that setting sees.

#include "common/debouncer.h"
#include "models/preferences.h"
#include "database/database.h"
#include "manager/shell/theme_manager.h"
#include "platform/locales/desktop_languages.h"
#include "providers/state_container.h"
#include "state/global_state.h"
#include "support/memory_secure_storage.h"
#include "support/recording_messages.h"
#include "widgets/theme.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class ProgramLook {
public:
    explicit ProgramLook(StateContainer &container)
        : _container(container), _prefs(_dir.filePath(QStringLiteral("shared_preferences.json")),
                                        std::make_shared<pelko::testing::MemorySecureStorage>()),
          _global(globalDeps(_prefs), _messages, _languages), _host(makeDesktopThemeHost()), _theme(container, *_host) {
        _global.followLocale(container);
        language(QStringLiteral("en"));
    }
    // English and light again for whatever the program draws next.
    ~ProgramLook() {
        language(QStringLiteral("en"));
        brightness(false);
    }
    ProgramLook(const ProgramLook &) = delete;
    ProgramLook &operator=(const ProgramLook &) = delete;

    // The language setting, as the dashboard's language picker stores it.
    void language(const QString &setting) {
        _container.config.appSettingProvider.update([&setting](AppSettingProps p) {
            p.locale = setting;
            return p;
        });
        settle();
    }
    // The theme setting's mode, as the theme page stores it.
    void brightness(bool dark) {
        _container.config.themeSettingProvider.update([dark](ThemeProps p) {
            p.themeMode = dark ? ThemeMode::dark : ThemeMode::light;
            return p;
        });
        const QDeadlineTimer limit(5000);
        while (Theme::instance().isDark() != dark && !limit.hasExpired()) settle();
    }

private:
    static GlobalState::Deps globalDeps(Preferences &prefs) {
        GlobalState::Deps deps;
        deps.preferences = &prefs;
        return deps;
    }
    // Queued notices of the cells reach their listeners.
    static void settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }

    StateContainer &_container;
    QTemporaryDir _dir;
    Preferences _prefs;
    RecordingMessages _messages;
    DesktopLanguages _languages;
    GlobalState _global;
    std::unique_ptr<ThemeHost> _host;
    ThemeManager _theme;
};

// Settings of their own for a page that reads none (the store, the chat):
// a container over a database in a folder of its own, on the real clock, so
// the page's own fakes and clocks stay as the test set them.
struct LookSettings {
    LookSettings() {
        StateContainerDeps deps;
        deps.database = &db;
        deps.debouncer = &debouncer;
        deps.saveConfig = [](Config) -> QCoro::Task<bool> { co_return true; };
        container = std::make_unique<StateContainer>(std::move(deps), Overrides{});
    }
    StateContainer &c() { return *container; }

    QTemporaryDir dir;
    Database db{dir.filePath(QStringLiteral("database.sqlite"))};
    Debouncer debouncer;
    std::unique_ptr<StateContainer> container;
};
