#include "platform/desktop/linux/font_warm_up.h"

#include "common/caught.h"
#include "common/detached_task.h"
#include "common/task/worker.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPointer>

FontWarmUp::FontWarmUp(QCoro::Task<> filling, QObject *parent) : QObject(parent) {
    runDetached([](QCoro::Task<> job, QPointer<FontWarmUp> self) -> QCoro::Task<> {
        try {
            co_await std::move(job);
        } catch (...) {
            logCaught(QStringLiteral("font warm-up"));
        }
        if (self) self->markReady();
    }(std::move(filling), QPointer<FontWarmUp>(this)));
}

void FontWarmUp::markReady() {
    if (_ready) return;
    _ready = true;
    Q_EMIT readyChanged();
}

QCoro::Task<> fillFontDatabaseInWorker() {
    // A font of its own, made from the family's name: the application font's
    // shared data caches engines per thread and is no one else's to touch.
    const QFont interfaceFont = QGuiApplication::font();
    QCoro::Task<> filling =
        pelko::task::runInWorker([family = interfaceFont.family(), size = interfaceFont.pointSizeF()] {
            (void)QFontDatabase::families();
            QFont font(family);
            if (size > 0) font.setPointSizeF(size);
            (void)QFontMetricsF(font).height();
        });
    co_await std::move(filling);
}
