/*
 * Loads SVG texts from the module's resources and swaps their placeholder colours for theme
 * colours. The cache holds the texts as read, so a new theme costs only the replacements and not
 * another read.
 */
#include "widgets/svg_assets.h"

#include "common/color/color_ext.h"

#include <QFile>
#include <QHash>

namespace {

QString hashHex(const QColor &c) { return u'#' + pelko::color::colorToHex(pelko::color::Argb(c.rgba())); }

}  // namespace

QString recolorSvg(QString svg, const QColor &secondaryContainer, const QColor &primary, const QColor &surface,
                   const QColor &outlineVariant) {
    // The replacements run in turn over the same text, so a later one also sees what an earlier
    // one wrote: a secondaryContainer written as #6750A4 would become primary in the next step.
    svg.replace(QStringLiteral("#E8DEF8"), hashHex(secondaryContainer), Qt::CaseSensitive);
    svg.replace(QStringLiteral("#6750A4"), hashHex(primary), Qt::CaseSensitive);
    svg.replace(QStringLiteral("#FDF7FF"), hashHex(surface), Qt::CaseSensitive);
    svg.replace(QStringLiteral("#C4C7C5"), hashHex(outlineVariant), Qt::CaseSensitive);
    return svg;
}

QString SvgAssets::recolored(const QString &path, const QColor &secondaryContainer, const QColor &primary,
                             const QColor &surface, const QColor &outlineVariant) {
    // Asset texts are read once; only module assets, never an outside path.
    static QHash<QString, QString> cache;
    if (path.contains(QStringLiteral(".."))) return {};
    auto it = cache.find(path);
    if (it == cache.end()) {
        QFile f(QStringLiteral(":/qt/qml/Pelko/") + path);
        QString text;
        if (f.open(QIODevice::ReadOnly)) text = QString::fromUtf8(f.readAll());
        // A file that cannot be opened is stored as an empty text, so later calls return empty
        // without trying it again.
        it = cache.insert(path, text);
    }
    if (it->isEmpty()) return {};
    return recolorSvg(*it, secondaryContainer, primary, surface, outlineVariant);
}

#include "moc_svg_assets.cpp"
