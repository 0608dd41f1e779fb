/*
 * Presents the theme settings to the page as properties and writes its edits back. The settings
 * are not cached: getters read the provider's current value, and setters hand the provider a
 * function from the old settings to the new. The provider's listener then raises themeChanged, the
 * one signal that all the properties share, so an edit comes back to the page through the provider
 * and not from the setter.
 */
#include "views/theme/theme_model.h"

#include "l10n/app_localizations.h"
#include "l10n/intl/intl_lookup.h"
#include "providers/state_container.h"
#include "views/theme/theme_colors.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The labels run over indexes 0 to 8 and setVariant takes the same range, so a label's position in
// the list is the value to pass back.
constexpr int kVariants = 9;

QString variantName(int index) { return pelko::enumName(static_cast<DynamicSchemeVariant>(index)); }

}  // namespace

ThemeModel::ThemeModel(StateContainer &container, QObject *parent)
    : QObject(parent), _container(container), _texts(std::make_unique<AppLocalizations>()) {
    container.config.themeSettingProvider.listen(
        this, [this](const ThemeProps &, const ThemeProps &) { Q_EMIT themeChanged(); });
    // Labels are looked up in the current language on each read, so a language change has to make
    // bindings read them again.
    connect(_texts.get(), &AppLocalizations::languageChanged, this, &ThemeModel::themeChanged);
}

// Defined here because the header only declares AppLocalizations, and unique_ptr needs the
// complete type to delete it.
ThemeModel::~ThemeModel() = default;

int ThemeModel::themeMode() const { return int(_container.config.themeSettingProvider.value().themeMode); }

QVariant ThemeModel::primaryColor() const {
    const std::optional<qint64> color = _container.config.themeSettingProvider.value().primaryColor;
    // Carried as a 64-bit number: an opaque colour such as 4292395203 does not fit a signed 32-bit
    // int.
    return color ? QVariant(*color) : QVariant();
}

QVariantList ThemeModel::entries() const {
    // The same empty variant that selectColor takes as the system colour and deleteColor ignores,
    // so an entry can be passed straight back.
    QVariantList list{QVariant()};
    for (const qint64 color : _container.config.themeSettingProvider.value().primaryColors) list.push_back(color);
    return list;
}

int ThemeModel::variant() const { return int(_container.config.themeSettingProvider.value().schemeVariant); }

QString ThemeModel::variantText() const { return l10n::messageForText(variantName(variant()) + u"Scheme"_s); }

QStringList ThemeModel::variantTexts() {
    QStringList texts;
    for (int i = 0; i < kVariants; ++i) texts.push_back(l10n::messageForText(variantName(i) + u"Scheme"_s));
    return texts;
}

bool ThemeModel::showReset() const { return !theme_colors::atDefaults(_container.config.themeSettingProvider.value()); }

bool ThemeModel::pureBlack() const { return _container.config.themeSettingProvider.value().pureBlack; }

bool ThemeModel::textScaleEnabled() const { return _container.config.themeSettingProvider.value().textScale.enable; }

double ThemeModel::textScale() const { return _container.config.themeSettingProvider.value().textScale.scale; }

QString ThemeModel::textScaleText() const { return theme_colors::scalePercent(textScale()); }

int ThemeModel::columns(double width) { return theme_colors::columns(width); }

double ThemeModel::cellSide(double width) { return theme_colors::cellSide(width); }

void ThemeModel::setThemeMode(int mode) {
    if (mode < 0 || mode > 2) return;
    _container.config.themeSettingProvider.update([mode](ThemeProps p) {
        p.themeMode = static_cast<ThemeMode>(mode);
        return p;
    });
}

void ThemeModel::selectColor(const QVariant &color) {
    // Undefined arrives as an invalid variant and null as a null one; both select the system
    // colour.
    const std::optional<qint64> value =
        color.isValid() && !color.isNull() ? std::optional<qint64>(color.toLongLong()) : std::nullopt;
    _container.config.themeSettingProvider.update([value](ThemeProps p) {
        p.primaryColor = value;
        return p;
    });
}

void ThemeModel::deleteColor(const QVariant &color) {
    // The system entry has no number, and toLongLong would turn it into 0.
    if (!color.isValid() || color.isNull()) return;
    const qint64 value = color.toLongLong();
    _container.config.themeSettingProvider.update(
        [value](ThemeProps p) { return theme_colors::afterDelete(std::move(p), value); });
}

bool ThemeModel::addColor(const QColor &color) {
    const std::optional<ThemeProps> next =
        theme_colors::afterAdd(_container.config.themeSettingProvider.value(), qint64(color.rgba()));
    if (!next) return false;
    // The result is worked out before the update because the caller must learn of a duplicate. The
    // function ignores the settings it is given and stores that result whole; as it holds a
    // reference to a local, update() has to run it before returning.
    _container.config.themeSettingProvider.update([&next](ThemeProps) { return *next; });
    return true;
}

void ThemeModel::reset() {
    _container.config.themeSettingProvider.update([](ThemeProps p) { return theme_colors::afterReset(std::move(p)); });
}

void ThemeModel::setVariant(int value) {
    if (value < 0 || value >= kVariants) return;
    _container.config.themeSettingProvider.update([value](ThemeProps p) {
        p.schemeVariant = static_cast<DynamicSchemeVariant>(value);
        return p;
    });
}

void ThemeModel::setPureBlack(bool on) {
    _container.config.themeSettingProvider.update([on](ThemeProps p) {
        p.pureBlack = on;
        return p;
    });
}

void ThemeModel::setTextScaleEnabled(bool on) {
    _container.config.themeSettingProvider.update([on](ThemeProps p) { return p.copyWithTextScale(on, std::nullopt); });
}

void ThemeModel::setTextScale(double scale) {
    // A request for 2.0 is passed on as 1.4, and one for 0.5 as 0.8.
    const double clamped = std::clamp(scale, 0.8, 1.4);
    _container.config.themeSettingProvider.update(
        [clamped](ThemeProps p) { return p.copyWithTextScale(std::nullopt, clamped); });
}
