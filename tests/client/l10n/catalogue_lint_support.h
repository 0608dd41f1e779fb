#pragma once

// Reads the catalogues built into the program as their files write them, for
// the lints of the catalogues that came after English and Chinese.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace catalogue_lint {

// One text of a catalogue file. A plural message gives one text per form.
struct CatalogueText {
    QString key;
    QString form;  // "one", "few", "many" or "other"; empty for a message without plural forms
    QString text;  // as written: templates keep their {placeholders}
};

// A catalogue in the order of its file.
struct Catalogue {
    QString localeName;
    QList<CatalogueText> texts;

    // The message keys, each once, in file order.
    [[nodiscard]] QStringList keys() const;
    // The text of a key and form (empty form: a message without plural
    // forms); a null QString when the file has no such text.
    [[nodiscard]] QString text(const QString &key, const QString &form = {}) const;
    // Every text of a key: the one text, or each plural form in file order.
    [[nodiscard]] QStringList textsOf(const QString &key) const;
};

// The catalogue of a locale name ("ru", "ja", ...) as compiled into the
// program; nothing when the build has no such catalogue or it is malformed.
[[nodiscard]] std::optional<Catalogue> loadCatalogue(const QString &localeName);
// The English catalogue (every test needs it; a missing one fails the test).
[[nodiscard]] const Catalogue &englishCatalogue();
// Those of "ru", "ja" and "fa" that this build compiles in, in this order.
[[nodiscard]] QStringList registeredNewLocales();

// The text with its {placeholders} removed, so that argument names are not
// read as words of the language.
[[nodiscard]] QString withoutPlaceholders(const QString &text);
// The line structure of a text: one entry per line, true for an empty line.
[[nodiscard]] QList<bool> lineShape(const QString &text);

}  // namespace catalogue_lint
