#pragma once

// Reproducible pictures of Qt Quick views: the software renderer, one font
// set (a fonts.conf listing only the packaged fonts, with fixed hinting) and
// animations on a stepped clock, so a view is caught at the same moment of its
// animations whatever the machine's speed; and the comparison with checked-in
// references within a small tolerance (PELKO_UPDATE_REFERENCES=1 in the
// environment writes new references instead).

#include <QImage>
#include <QString>

class QQuickView;

namespace pelko::testing::render {

// Before the application object: the font configuration and the renderer.
void prepare(const char *fontsConf);
// After it: the interface font and the stepped animation clock.
void start();

// Moves the animations on by `ms` (whole frames) and handles what is due.
void advance(int ms);

// Shows the view at 760 by 760 (already loaded), steps its animations 1.2 s,
// waits for its images, starts its endless animations again and grabs it a
// third of a second later.
[[nodiscard]] QImage grab(QQuickView &view);

// Fails the current test when `image` differs from `referenceDir/name` (a
// failing run leaves `<outDir>/<name>_diff.png`); with PELKO_UPDATE_REFERENCES=1
// writes the reference instead. The picture itself is saved under `outDir`.
void check(const QString &name, const QImage &image, const QString &referenceDir, const QString &outDir);

}  // namespace pelko::testing::render
