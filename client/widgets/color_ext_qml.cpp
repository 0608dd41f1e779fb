/*
 * Exposes the shared colour functions to QML by converting QColor to a packed ARGB value and back,
 * and adds two text helpers. Nothing is kept between calls.
 */
#include "widgets/color_ext_qml.h"

#include "common/color/color_ext.h"
#include "widgets/emoji_runs.h"

#include <cmath>

namespace c = pelko::color;

namespace {
// rgba() packs 8 bits a channel, alpha included, so finer colour precision is lost here.
c::Argb argb(const QColor &color) { return c::Argb(color.rgba()); }
QColor qcolor(c::Argb v) { return QColor::fromRgba(v); }
}  // namespace

QColor ColorExtQml::opacity0(const QColor &v) { return qcolor(c::opacity0(argb(v))); }
QColor ColorExtQml::opacity10(const QColor &v) { return qcolor(c::opacity10(argb(v))); }
QColor ColorExtQml::opacity15(const QColor &v) { return qcolor(c::opacity15(argb(v))); }
QColor ColorExtQml::opacity30(const QColor &v) { return qcolor(c::opacity30(argb(v))); }
QColor ColorExtQml::opacity38(const QColor &v) { return qcolor(c::opacity38(argb(v))); }
QColor ColorExtQml::opacity50(const QColor &v) { return qcolor(c::opacity50(argb(v))); }
QColor ColorExtQml::opacity60(const QColor &v) { return qcolor(c::opacity60(argb(v))); }
QColor ColorExtQml::opacity80(const QColor &v) { return qcolor(c::opacity80(argb(v))); }
QColor ColorExtQml::darken(const QColor &v, int percent) { return qcolor(c::darken(argb(v), percent)); }
QColor ColorExtQml::blendDarken(const QColor &v, bool darkTheme, double fraction) {
    return qcolor(c::blendDarken(argb(v), darkTheme, fraction));
}
QString ColorExtQml::hex(const QColor &v) { return c::hex(argb(v)); }

QString ColorExtQml::emojiRichText(const QString &text, const QString &emojiFamily) {
    QString out;
    for (const EmojiRun &run : emojiRuns(text)) {
        QString piece = run.text.toHtmlEscaped();
        // Done after escaping, or the tag itself would be escaped and shown as text. Rich text
        // would otherwise fold a newline into a space.
        piece.replace(u'\n', QStringLiteral("<br>"));
        // Both values go into one arg() call, so a "%1" or "%2" inside the user's text is not
        // taken for a placeholder.
        if (run.emoji)
            out += QStringLiteral("<span style=\"font-family:'%1'\">%2</span>").arg(emojiFamily.toHtmlEscaped(), piece);
        else out += piece;
    }
    return out;
}

bool ColorExtQml::isCut(double maxWidth, double measuredWidth) {
    // Infinity and NaN on either side count as not cut. A text that fits exactly, 100 in 100, is
    // not cut either.
    if (!std::isfinite(maxWidth) || !std::isfinite(measuredWidth)) return false;
    return maxWidth < measuredWidth;
}

#include "moc_color_ext_qml.cpp"
