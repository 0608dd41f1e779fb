#include "platform/desktop/linux/font_warm_up.h"

#include "common/detached_task.h"
#include "common/task/worker.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>

void warmUpFontsInBackground() {
    // A font of its own, made from the family's name: the application font's
    // shared data caches engines per thread and is no one else's to touch.
    const QFont interfaceFont = QGuiApplication::font();
    runDetached(pelko::task::runInWorker([family = interfaceFont.family(), size = interfaceFont.pointSizeF()] {
        (void)QFontDatabase::families();
        QFont font(family);
        if (size > 0) font.setPointSizeF(size);
        (void)QFontMetricsF(font).height();
    }));
}
