/*
 * Reads message catalogues from the JSON resources compiled into the program and flattens them
 * into a list of texts in file order. loadCatalogue opens the resource and hands its bytes to
 * parse, which returns either a complete catalogue or nothing. The lookups then scan that list,
 * and the free functions at the end reduce a text to what a lint compares.
 */
#include "catalogue_lint_support.h"

#include <QFile>
#include <QRegularExpression>

#include <nlohmann/json.hpp>

namespace catalogue_lint {
namespace {

// Key order is what the lints compare, so the reader must keep it.
using OrderedJson = nlohmann::ordered_json;

QString resourcePath(const QString &localeName) { return QStringLiteral(":/l10n/messages_%1.json").arg(localeName); }

// get throws when the value is not a string, so callers check the type first.
QString textOf(const OrderedJson &value) { return QString::fromStdString(value.get<std::string>()); }

std::optional<Catalogue> parse(const QByteArray &bytes) {
    // The last argument turns exceptions off: broken JSON gives a discarded value, tested next.
    const OrderedJson root = OrderedJson::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (root.is_discarded() || !root.is_object() || !root.contains("localeName") || !root.contains("messages"))
        return std::nullopt;
    // On a const object, operator[] requires the key to exist, hence the contains checks above.
    const OrderedJson &name = root["localeName"];
    const OrderedJson &messages = root["messages"];
    if (!name.is_string() || !messages.is_object()) return std::nullopt;
    Catalogue catalogue;
    catalogue.localeName = textOf(name);
    for (const auto &[key, value] : messages.items()) {
        const QString k = QString::fromStdString(key);
        // A plain string is a message without plural forms and gets an empty form.
        if (value.is_string()) {
            catalogue.texts.append({k, QString(), textOf(value)});
            continue;
        }
        // Otherwise the value must map forms to strings. One wrong type rejects the whole
        // catalogue.
        if (!value.is_object()) return std::nullopt;
        for (const auto &[form, text] : value.items()) {
            if (!text.is_string()) return std::nullopt;
            catalogue.texts.append({k, QString::fromStdString(form), textOf(text)});
        }
    }
    return catalogue;
}

}  // namespace

QStringList Catalogue::keys() const {
    QStringList out;
    // Comparing with the last key is enough, because parse appends all forms of a key together.
    for (const CatalogueText &t : texts)
        if (out.isEmpty() || out.last() != t.key) out.append(t.key);
    return out;
}

QString Catalogue::text(const QString &key, const QString &form) const {
    for (const CatalogueText &t : texts)
        if (t.key == key && t.form == form) return t.text;
    return {};
}

QStringList Catalogue::textsOf(const QString &key) const {
    QStringList out;
    for (const CatalogueText &t : texts)
        if (t.key == key) out.append(t.text);
    return out;
}

std::optional<Catalogue> loadCatalogue(const QString &localeName) {
    QFile file(resourcePath(localeName));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return parse(file.readAll());
}

const Catalogue &englishCatalogue() {
    // Read once. If loading fails, the catalogue is empty rather than absent.
    static const Catalogue english = loadCatalogue(QStringLiteral("en")).value_or(Catalogue{});
    return english;
}

QStringList registeredNewLocales() {
    QStringList out;
    // Only the presence of the resource is tested, not whether it parses.
    for (const QString &name : {QStringLiteral("ru"), QStringLiteral("ja"), QStringLiteral("fa")})
        if (QFile::exists(resourcePath(name))) out.append(name);
    return out;
}

QString withoutPlaceholders(const QString &text) {
    // Braces are excluded inside the match, so "{a} x {b}" leaves " x " and not an empty text.
    static const QRegularExpression placeholder(QStringLiteral("\\{[^{}]*\\}"));
    return QString(text).remove(placeholder);
}

QList<bool> lineShape(const QString &text) {
    QList<bool> shape;
    // "a\n\nb" gives false, true, false.
    for (const QString &line : text.split(u'\n')) shape.append(line.isEmpty());
    return shape;
}

}  // namespace catalogue_lint
