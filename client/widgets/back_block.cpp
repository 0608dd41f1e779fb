/*
 * Keeps a list of blocks on the back action, shared by C++ and QML through one static instance.
 * Blocks can be released in any order by their tokens, and the signal is raised only when the
 * first arrives or the last goes.
 */
#include "widgets/back_block.h"

#include <QJSEngine>

BackBlock::BackBlock(QObject *parent) : QObject(parent) {}

BackBlock &BackBlock::instance() {
    static BackBlock block(nullptr);
    return block;
}

BackBlock *BackBlock::create(QQmlEngine *, QJSEngine *) {
    // The object is static, so the QML engine must never delete it.
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

int BackBlock::block(std::function<void()> onBack) {
    const bool was = isBlocked();
    const int token = _next++;
    _blocks.append({token, std::move(onBack)});
    if (!was) Q_EMIT isBlockedChanged();
    return token;
}

void BackBlock::unblock(int token) {
    const bool was = isBlocked();
    _blocks.removeIf([token](const Entry &e) { return e.token == token; });
    if (was != isBlocked()) Q_EMIT isBlockedChanged();
}

int BackBlock::blockWith(const QJSValue &onBack) {
    return block([onBack]() mutable {
        if (onBack.isCallable()) onBack.call();
    });
}

bool BackBlock::handleBack() {
    if (_blocks.isEmpty()) return false;
    // Copy first: the handler usually releases its own block.
    const auto handler = _blocks.last().onBack;
    // A block without a handler still takes the request.
    if (handler) handler();
    return true;
}

#include "moc_back_block.cpp"
