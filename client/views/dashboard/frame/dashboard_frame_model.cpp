/*
 * Supplies the language picker and the link actions. A picker row is an index into one fixed
 * table, which names the rows, finds the row of the stored locale and translates a chosen row back
 * into a locale, so all three must keep the same order. The choice itself lives in the application
 * settings, not here. Opening a link passes through one address check before anything reaches the
 * desktop.
 */
#include "views/dashboard/frame/dashboard_frame_model.h"

#include "providers/state_container.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

using namespace Qt::StringLiterals;

const QList<LanguageRow> &languageRows() {
    // The native names are fixed texts, not messages.
    static const QList<LanguageRow> rows{
        {std::nullopt, QString()}, {u"en"_s, u"English"_s},     {u"fa"_s, u"فارسی"_s},      {u"ja"_s, u"日本語"_s},
        {u"ru"_s, u"Русский"_s},   {u"zh_CN"_s, u"简体中文"_s}, {u"zh_TW"_s, u"繁體中文"_s}};
    return rows;
}

// Optionals are compared as wholes: a stored none matches just the first row, and a locale outside
// the table, such as "de", gives -1.
int languageRowOf(const std::optional<QString> &stored) {
    const QList<LanguageRow> &rows = languageRows();
    for (int i = 0; i < rows.size(); ++i)
        if (rows.at(i).value == stored) return i;
    return -1;
}

bool isOpenableLink(const QString &link) {
    const QUrl url(link, QUrl::StrictMode);
    return url.isValid() && (url.scheme() == u"http"_s || url.scheme() == u"https"_s) && !url.host().isEmpty();
}

DashboardFrameModel::DashboardFrameModel(StateContainer &container, Links links, QObject *parent)
    : QObject(parent), _container(container), _links(std::move(links)) {}

QStringList DashboardFrameModel::languageNames() const {
    QStringList names;
    for (const LanguageRow &row : languageRows()) names.push_back(row.text);
    return names;
}

int DashboardFrameModel::selectedLanguageRow() const {
    return languageRowOf(_container.config.appSettingProvider.value().locale);
}

void DashboardFrameModel::chooseLanguage(int row) {
    const QList<LanguageRow> &rows = languageRows();
    // The row comes from the view, and an index outside the table leaves the setting untouched.
    if (row < 0 || row >= rows.size()) return;
    const std::optional<QString> value = rows.at(row).value;
    // The update receives the current settings and returns them with just the locale replaced, so
    // the other settings survive.
    _container.config.appSettingProvider.update([value](AppSettingProps p) {
        p.locale = value;
        return p;
    });
}

void DashboardFrameModel::copyLink(const QString &link) const {
    if (QClipboard *clipboard = QGuiApplication::clipboard()) clipboard->setText(link);
}

bool openInBrowser(const QString &link) {
    if (!isOpenableLink(link)) return false;
    // The desktop's own result is not passed on: true means the link was handed over, not that a
    // browser showed it.
    QDesktopServices::openUrl(QUrl(link));
    return true;
}

bool DashboardFrameModel::openLink(const QString &link) const { return openInBrowser(link); }
