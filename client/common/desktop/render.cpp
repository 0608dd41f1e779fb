/*
 * Turns pause and resume requests into one held or released state: a pause waits in the throttler,
 * a resume takes effect at once, and a request for the state already reached changes nothing.
 */
#include "common/desktop/render.h"

#include "common/common_print.h"

using namespace Qt::StringLiterals;

Render::Render(RenderTarget *target, Throttler &throttler, std::function<void(const QString &)> log)
    : _target(target), _throttler(throttler), _log(std::move(log)) {
    if (!_log) _log = [](const QString &line) { CommonPrint::instance().log(line); };
}

void Render::pause() {
    _throttler.call(
        FunctionTag::renderPause, [this] { pauseNow(); }, kPauseDelay);
}

void Render::resume() {
    _throttler.cancel(FunctionTag::renderPause);
    resumeNow();
}

void Render::active() {
    // The resume also cancels a waiting pause; otherwise the new request would be dropped and the
    // older one would fire too early.
    resume();
    pause();
}

void Render::pauseNow() {
    if (_paused) return;
    _paused = true;
    if (_target) _target->holdFrames();
    _log(u"pause"_s);
    Q_EMIT pausedChanged(true);
}

void Render::resumeNow() {
    if (!_paused) return;
    _paused = false;
    if (_target) _target->releaseFrames();
    _log(u"resume"_s);
    Q_EMIT pausedChanged(false);
}

#include "moc_render.cpp"
