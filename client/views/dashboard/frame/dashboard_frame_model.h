#pragma once

// What the dashboard's title bar offers besides its parts: the language
// choice (seven rows, the first following the system), and the two link
// dialogs (the chat group and the product's site) with their copy and open
// actions. Links open only when they are web addresses.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class StateContainer;

// The language rows in their order; `value` none follows the system.
struct LanguageRow {
    std::optional<QString> value;
    QString text;  // the name in its own language; empty for the system row
};
[[nodiscard]] const QList<LanguageRow> &languageRows();
// The row whose value equals the stored locale; -1 when none does.
[[nodiscard]] int languageRowOf(const std::optional<QString> &stored);
// Only http and https addresses with a host are opened.
[[nodiscard]] bool isOpenableLink(const QString &link);
// Hands an openable link to the system browser; false, and nothing opened, for any other.
bool openInBrowser(const QString &link);

class DashboardFrameModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(QStringList languageNames READ languageNames CONSTANT)
    Q_PROPERTY(QString telegramLink READ telegramLink CONSTANT)
    Q_PROPERTY(QString siteLink READ siteLink CONSTANT)

public:
    struct Links {
        QString telegramGroup;
        QString site;
    };
    // The deployment's links (build settings).
    [[nodiscard]] static Links deploymentLinks();

    DashboardFrameModel(StateContainer &container, Links links, QObject *parent = nullptr);

    // The rows' texts; the first row's is "" (the view shows the message).
    [[nodiscard]] QStringList languageNames() const;
    [[nodiscard]] QString telegramLink() const { return _links.telegramGroup; }
    [[nodiscard]] QString siteLink() const { return _links.site; }

    // The marked row, read when the picker opens.
    Q_INVOKABLE int selectedLanguageRow() const;
    // Stores the row's locale (none for the first row) and nothing else.
    Q_INVOKABLE void chooseLanguage(int row);
    Q_INVOKABLE void copyLink(const QString &link) const;
    // False when the address is not a web address; nothing is opened then.
    Q_INVOKABLE bool openLink(const QString &link) const;

private:
    StateContainer &_container;
    Links _links;
};
