// Qt Quick Test runner: registers the text provider under a test URI, as the
// application's module will, plus a switch that loads a locale like the shell.
#include "l10n/app_localizations.h"

#include <QObject>
#include <QQmlEngine>
#include <QtQuickTest/quicktest.h>

#include <memory>

class LocaleSwitch final : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void load(const QString &settingText) {
        if (auto locale = Locale::fromSettingText(settingText)) AppLocalizations::load(*locale);
    }
};

class Setup final : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *) {
        qmlRegisterSingletonInstance("Pelko.L10nTest", 1, 0, "L10n", &_texts);
        qmlRegisterSingletonInstance("Pelko.L10nTest", 1, 0, "LocaleSwitch", &_switch);
    }

private:
    AppLocalizations _texts;
    LocaleSwitch _switch;
};

QUICK_TEST_MAIN_WITH_SETUP(l10n_qml, Setup)

#include "qml_test_main.moc"
