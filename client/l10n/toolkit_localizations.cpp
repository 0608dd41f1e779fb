#include "l10n/toolkit_localizations.h"

#include "l10n/l10n_log.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace {

std::unique_ptr<QTranslator> &installed() {
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

}  // namespace

bool ToolkitLocalizations::load(const Locale &locale) {
    // "qt" is Qt's catalogue of catalogues: it pulls in the base, Qt Quick and
    // the other modules' translations for the language.
    auto next = std::make_unique<QTranslator>();
    const bool found = next->load(QLocale(locale.name()), QStringLiteral("qt"), QStringLiteral("_"),
                                  QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (!found) qCInfo(lcL10n) << "no toolkit translations for" << locale.name();
    // Each change sends the language-change event on which the application
    // re-reads its layout direction from the translations. The new ones go in
    // before the old ones leave, so a switch between two right-to-left
    // languages never passes through left to right.
    if (found) QCoreApplication::installTranslator(next.get());
    if (installed()) QCoreApplication::removeTranslator(installed().get());
    installed() = found ? std::move(next) : nullptr;
    return found;
}
