/*
 * Keeps a colour scheme in step with a seed colour and the application's theme. Property changes
 * and theme rebuilds all end in regenerate, which picks the seed and refills the one scheme
 * object, so its pointer stays the same.
 */
#include "widgets/primary_color_box.h"

#include "models/config/theme_props.h"
#include "widgets/theme.h"

using namespace pelko::color;

PrimaryColorBox::PrimaryColorBox(QQuickItem *parent) : QQuickItem(parent) {
    // Follows brightness and variant changes of the surrounding theme.
    connect(&Theme::instance(), &Theme::rebuilt, this, &PrimaryColorBox::regenerate);
    regenerate();
}

void PrimaryColorBox::setPrimaryColor(const QVariant &color) {
    if (color == _primaryColor) return;
    _primaryColor = color;
    // Regenerated before the signal, so handlers already read the new scheme.
    regenerate();
    Q_EMIT primaryColorChanged();
}

void PrimaryColorBox::setIgnoreConfig(bool ignore) {
    if (ignore == _ignoreConfig) return;
    _ignoreConfig = ignore;
    regenerate();
    Q_EMIT ignoreConfigChanged();
}

Argb PrimaryColorBox::seedFor(const QColor &given, bool ignoreConfig) {
    if (given.isValid()) return Argb(given.rgba());
    return ignoreConfig ? Theme::accentColor() : Theme::instance().seedColor();
}

void PrimaryColorBox::regenerate() {
    // Undefined, null and values that don't convert to a colour all end as an invalid QColor,
    // which makes seedFor use its fallback.
    const QColor given = _primaryColor.isValid() && !_primaryColor.isNull() ? _primaryColor.value<QColor>() : QColor();
    const Theme &theme = Theme::instance();
    _scheme.setScheme(generateColorScheme(seedFor(given, _ignoreConfig), DynamicSchemeVariant(theme.variant()),
                                          theme.isDark() ? Brightness::dark : Brightness::light));
}

#include "moc_primary_color_box.cpp"
