/*
 * Presents one colour scheme to QML as read-only properties. The object holds a single scheme;
 * each colour getter converts its field to a QColor when called, and setScheme replaces the whole
 * scheme and sends one signal shared by all properties. Bindings therefore read the new scheme
 * only after it is completely in place. A new role needs a field in the scheme, a getter and a
 * property with NOTIFY changed; without that signal its bindings would keep the old colour after a
 * theme change.
 */
#pragma once

#include "common/color/color_scheme.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The colour roles of one scheme as bindable colours. Replacing the scheme
// notifies every role at once, so a theme change repaints the whole view.
class ColorSchemeObject : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the theme")
    Q_DISABLE_COPY_MOVE(ColorSchemeObject)
    Q_PROPERTY(bool isDark READ isDark NOTIFY changed)
    Q_PROPERTY(QColor primary READ primary NOTIFY changed)
    Q_PROPERTY(QColor onPrimary READ onPrimary NOTIFY changed)
    Q_PROPERTY(QColor primaryContainer READ primaryContainer NOTIFY changed)
    Q_PROPERTY(QColor onPrimaryContainer READ onPrimaryContainer NOTIFY changed)
    Q_PROPERTY(QColor primaryFixed READ primaryFixed NOTIFY changed)
    Q_PROPERTY(QColor primaryFixedDim READ primaryFixedDim NOTIFY changed)
    Q_PROPERTY(QColor onPrimaryFixed READ onPrimaryFixed NOTIFY changed)
    Q_PROPERTY(QColor onPrimaryFixedVariant READ onPrimaryFixedVariant NOTIFY changed)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY changed)
    Q_PROPERTY(QColor onSecondary READ onSecondary NOTIFY changed)
    Q_PROPERTY(QColor secondaryContainer READ secondaryContainer NOTIFY changed)
    Q_PROPERTY(QColor onSecondaryContainer READ onSecondaryContainer NOTIFY changed)
    Q_PROPERTY(QColor secondaryFixed READ secondaryFixed NOTIFY changed)
    Q_PROPERTY(QColor secondaryFixedDim READ secondaryFixedDim NOTIFY changed)
    Q_PROPERTY(QColor onSecondaryFixed READ onSecondaryFixed NOTIFY changed)
    Q_PROPERTY(QColor onSecondaryFixedVariant READ onSecondaryFixedVariant NOTIFY changed)
    Q_PROPERTY(QColor tertiary READ tertiary NOTIFY changed)
    Q_PROPERTY(QColor onTertiary READ onTertiary NOTIFY changed)
    Q_PROPERTY(QColor tertiaryContainer READ tertiaryContainer NOTIFY changed)
    Q_PROPERTY(QColor onTertiaryContainer READ onTertiaryContainer NOTIFY changed)
    Q_PROPERTY(QColor tertiaryFixed READ tertiaryFixed NOTIFY changed)
    Q_PROPERTY(QColor tertiaryFixedDim READ tertiaryFixedDim NOTIFY changed)
    Q_PROPERTY(QColor onTertiaryFixed READ onTertiaryFixed NOTIFY changed)
    Q_PROPERTY(QColor onTertiaryFixedVariant READ onTertiaryFixedVariant NOTIFY changed)
    Q_PROPERTY(QColor error READ error NOTIFY changed)
    Q_PROPERTY(QColor onError READ onError NOTIFY changed)
    Q_PROPERTY(QColor errorContainer READ errorContainer NOTIFY changed)
    Q_PROPERTY(QColor onErrorContainer READ onErrorContainer NOTIFY changed)
    Q_PROPERTY(QColor surface READ surface NOTIFY changed)
    Q_PROPERTY(QColor onSurface READ onSurface NOTIFY changed)
    Q_PROPERTY(QColor surfaceDim READ surfaceDim NOTIFY changed)
    Q_PROPERTY(QColor surfaceBright READ surfaceBright NOTIFY changed)
    Q_PROPERTY(QColor surfaceContainerLowest READ surfaceContainerLowest NOTIFY changed)
    Q_PROPERTY(QColor surfaceContainerLow READ surfaceContainerLow NOTIFY changed)
    Q_PROPERTY(QColor surfaceContainer READ surfaceContainer NOTIFY changed)
    Q_PROPERTY(QColor surfaceContainerHigh READ surfaceContainerHigh NOTIFY changed)
    Q_PROPERTY(QColor surfaceContainerHighest READ surfaceContainerHighest NOTIFY changed)
    Q_PROPERTY(QColor onSurfaceVariant READ onSurfaceVariant NOTIFY changed)
    Q_PROPERTY(QColor outline READ outline NOTIFY changed)
    Q_PROPERTY(QColor outlineVariant READ outlineVariant NOTIFY changed)
    Q_PROPERTY(QColor shadow READ shadow NOTIFY changed)
    Q_PROPERTY(QColor scrim READ scrim NOTIFY changed)
    Q_PROPERTY(QColor inverseSurface READ inverseSurface NOTIFY changed)
    Q_PROPERTY(QColor onInverseSurface READ onInverseSurface NOTIFY changed)
    Q_PROPERTY(QColor inversePrimary READ inversePrimary NOTIFY changed)
    Q_PROPERTY(QColor surfaceTint READ surfaceTint NOTIFY changed)

public:
    // Starts with a default-constructed scheme, which the getters report until setScheme brings
    // another one.
    explicit ColorSchemeObject(QObject *parent = nullptr);

    // Stores the scheme before emitting, so that handlers already read the new colours. An equal
    // scheme is dropped without a signal, which spares the bindings a needless round of
    // evaluation.
    void setScheme(const pelko::color::ColorScheme &scheme);
    // Refers to the scheme held inside this object: it lives no longer than the object, and its
    // contents change with the next setScheme. Copy it to keep a snapshot.
    [[nodiscard]] const pelko::color::ColorScheme &scheme() const { return _scheme; }

    // Asked of the scheme itself rather than worked out from a colour here. It shares the changed
    // signal, so a binding that picks between light and dark is evaluated together with the colour
    // bindings.
    [[nodiscard]] bool isDark() const { return _scheme.isDark(); }
    // The colour getters down to surfaceTint follow one pattern: convert the field of the same
    // name, cache nothing, and return by value. A QColor kept by C++ code therefore stays as it
    // was when the scheme changes, while a QML binding is read again.
    [[nodiscard]] QColor primary() const { return toColor(_scheme.primary); }
    // The role names are those of Material Design, where an "on" colour is meant for text and
    // icons drawn over the colour it is named after. Take both from the same scheme object, or
    // their contrast is not assured.
    [[nodiscard]] QColor onPrimary() const { return toColor(_scheme.onPrimary); }
    [[nodiscard]] QColor primaryContainer() const { return toColor(_scheme.primaryContainer); }
    [[nodiscard]] QColor onPrimaryContainer() const { return toColor(_scheme.onPrimaryContainer); }
    // In Material Design the fixed roles are meant to keep the same colour in light and dark
    // themes, unlike the container roles. Here they are read from the scheme like the rest, so any
    // such constancy must come from the scheme.
    [[nodiscard]] QColor primaryFixed() const { return toColor(_scheme.primaryFixed); }
    [[nodiscard]] QColor primaryFixedDim() const { return toColor(_scheme.primaryFixedDim); }
    [[nodiscard]] QColor onPrimaryFixed() const { return toColor(_scheme.onPrimaryFixed); }
    [[nodiscard]] QColor onPrimaryFixedVariant() const { return toColor(_scheme.onPrimaryFixedVariant); }
    [[nodiscard]] QColor secondary() const { return toColor(_scheme.secondary); }
    [[nodiscard]] QColor onSecondary() const { return toColor(_scheme.onSecondary); }
    [[nodiscard]] QColor secondaryContainer() const { return toColor(_scheme.secondaryContainer); }
    [[nodiscard]] QColor onSecondaryContainer() const { return toColor(_scheme.onSecondaryContainer); }
    [[nodiscard]] QColor secondaryFixed() const { return toColor(_scheme.secondaryFixed); }
    [[nodiscard]] QColor secondaryFixedDim() const { return toColor(_scheme.secondaryFixedDim); }
    [[nodiscard]] QColor onSecondaryFixed() const { return toColor(_scheme.onSecondaryFixed); }
    [[nodiscard]] QColor onSecondaryFixedVariant() const { return toColor(_scheme.onSecondaryFixedVariant); }
    [[nodiscard]] QColor tertiary() const { return toColor(_scheme.tertiary); }
    [[nodiscard]] QColor onTertiary() const { return toColor(_scheme.onTertiary); }
    [[nodiscard]] QColor tertiaryContainer() const { return toColor(_scheme.tertiaryContainer); }
    [[nodiscard]] QColor onTertiaryContainer() const { return toColor(_scheme.onTertiaryContainer); }
    [[nodiscard]] QColor tertiaryFixed() const { return toColor(_scheme.tertiaryFixed); }
    [[nodiscard]] QColor tertiaryFixedDim() const { return toColor(_scheme.tertiaryFixedDim); }
    [[nodiscard]] QColor onTertiaryFixed() const { return toColor(_scheme.onTertiaryFixed); }
    [[nodiscard]] QColor onTertiaryFixedVariant() const { return toColor(_scheme.onTertiaryFixedVariant); }
    // Carried by the scheme like the other roles, so it too can differ from one scheme to the
    // next.
    [[nodiscard]] QColor error() const { return toColor(_scheme.error); }
    [[nodiscard]] QColor onError() const { return toColor(_scheme.onError); }
    [[nodiscard]] QColor errorContainer() const { return toColor(_scheme.errorContainer); }
    [[nodiscard]] QColor onErrorContainer() const { return toColor(_scheme.onErrorContainer); }
    [[nodiscard]] QColor surface() const { return toColor(_scheme.surface); }
    [[nodiscard]] QColor onSurface() const { return toColor(_scheme.onSurface); }
    // The surface variants are separate fields of the scheme; none is derived here by lightening
    // or darkening surface. Changing one leaves the others as they are.
    [[nodiscard]] QColor surfaceDim() const { return toColor(_scheme.surfaceDim); }
    [[nodiscard]] QColor surfaceBright() const { return toColor(_scheme.surfaceBright); }
    [[nodiscard]] QColor surfaceContainerLowest() const { return toColor(_scheme.surfaceContainerLowest); }
    [[nodiscard]] QColor surfaceContainerLow() const { return toColor(_scheme.surfaceContainerLow); }
    [[nodiscard]] QColor surfaceContainer() const { return toColor(_scheme.surfaceContainer); }
    [[nodiscard]] QColor surfaceContainerHigh() const { return toColor(_scheme.surfaceContainerHigh); }
    [[nodiscard]] QColor surfaceContainerHighest() const { return toColor(_scheme.surfaceContainerHighest); }
    [[nodiscard]] QColor onSurfaceVariant() const { return toColor(_scheme.onSurfaceVariant); }
    [[nodiscard]] QColor outline() const { return toColor(_scheme.outline); }
    [[nodiscard]] QColor outlineVariant() const { return toColor(_scheme.outlineVariant); }
    [[nodiscard]] QColor shadow() const { return toColor(_scheme.shadow); }
    [[nodiscard]] QColor scrim() const { return toColor(_scheme.scrim); }
    // In Material Design the inverse roles serve elements that stand out against the surface
    // around them, such as snackbars. They are stored fields, not computed by inverting surface or
    // primary.
    [[nodiscard]] QColor inverseSurface() const { return toColor(_scheme.inverseSurface); }
    [[nodiscard]] QColor onInverseSurface() const { return toColor(_scheme.onInverseSurface); }
    [[nodiscard]] QColor inversePrimary() const { return toColor(_scheme.inversePrimary); }
    [[nodiscard]] QColor surfaceTint() const { return toColor(_scheme.surfaceTint); }

    // Reads the value as 0xAARRGGBB and keeps its alpha: 0x80FF0000 becomes red with alpha 128.
    // The QColor constructor taking a QRgb would ignore the alpha and give opaque red. Being
    // static, it needs no scheme object.
    static QColor toColor(pelko::color::Argb argb) { return QColor::fromRgba(argb); }

Q_SIGNALS:
    // Carries no detail of what changed, so bindings to every role are evaluated again, even for a
    // role whose colour is the same in both schemes.
    void changed();

private:
    // Replaced only through setScheme; writing to it elsewhere would leave the bindings on old
    // colours.
    pelko::color::ColorScheme _scheme;
};
