/*
 * Keeps the inputs of the theme and derives everything else from them. Each setter stores its
 * input and calls rebuild, which updates the scheme and status objects in place but replaces the
 * Measure and CommonTheme pair. Setting several inputs one by one rebuilds each time; setAll
 * stores them together and rebuilds once.
 */
#include "widgets/theme.h"

#include "models/config/theme_props.h"
#include "widgets/common_theme.h"
#include "widgets/measure.h"
#include "widgets/text_theme.h"

#include <QJSEngine>

#include <algorithm>
#include <cmath>

using namespace pelko::color;

Theme::Theme(QObject *parent)
    : QObject(parent), _seed(Argb(defaultThemeProps().primaryColor.value_or(defaultPrimaryColors().value(0)))),
      _variant(int(defaultThemeProps().schemeVariant)) {
    rebuild();
}

Theme::~Theme() = default;

Theme &Theme::instance() {
    static Theme theme(nullptr);
    return theme;
}

Theme *Theme::create(QQmlEngine *, QJSEngine *) {
    // The instance is a function-local static, so the QML engine must not take ownership and
    // delete it.
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

Argb Theme::accentColor() { return Argb(defaultPrimaryColors().value(0)); }

QFont Theme::styleFont(const QString &style) const { return textStyleSpec(style).font(_textScale); }

void Theme::setSeedColor(const QColor &seed) {
    _seed = Argb(seed.rgba());
    rebuild();
}

void Theme::setVariant(int variant) {
    // Keeps the later cast to the enum in range: -1 becomes 0, and anything too large becomes
    // fruitSalad.
    _variant = std::clamp(variant, 0, int(DynamicSchemeVariant::fruitSalad));
    rebuild();
}

void Theme::setDark(bool dark) {
    _dark = dark;
    rebuild();
}

void Theme::setPureBlack(bool pureBlack) {
    _pureBlack = pureBlack;
    rebuild();
}

namespace {
// Non-finite factors are sorted out first because std::clamp would let NaN through; 2.0 becomes
// 1.4.
double clampedScale(double factor) { return std::isfinite(factor) ? std::clamp(factor, 0.8, 1.4) : 1.0; }
}  // namespace

void Theme::setTextScale(double factor) {
    const double clamped = clampedScale(factor);
    const bool changed = clamped != _textScale;
    _textScale = clamped;
    rebuild();
    // Sent after the rebuild, so listeners find the new scale and the new pair together.
    if (changed) Q_EMIT textScaleChanged();
}

void Theme::setAll(Argb seed, int variant, bool dark, bool pureBlack, double textScale) {
    const double clamped = clampedScale(textScale);
    const bool scaleChanged = clamped != _textScale;
    _seed = seed;
    _variant = std::clamp(variant, 0, int(DynamicSchemeVariant::fruitSalad));
    _dark = dark;
    _pureBlack = pureBlack;
    _textScale = clamped;
    rebuild();
    if (scaleChanged) Q_EMIT textScaleChanged();
}

void Theme::rebuild() {
    ColorScheme scheme =
        generateColorScheme(_seed, DynamicSchemeVariant(_variant), _dark ? Brightness::dark : Brightness::light);
    if (_dark) scheme = toPureBlack(scheme, _pureBlack);
    _scheme.setScheme(scheme);
    _status.setDark(_dark);
    if (_measure) _measure->deleteLater();
    if (_common) _common->deleteLater();
    _measure = new Measure(_textScale, this);
    _common = new CommonTheme(scheme, _textScale, this);
    // Comes last, so a slot that reads measure or common gets the new objects.
    Q_EMIT rebuilt();
}

#include "moc_theme.cpp"
