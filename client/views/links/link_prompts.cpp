/*
 * Keeps the questions about links that still wait for an answer. ask() files the callback under a
 * fresh number and signals that number with the address; answer() brings the number back and runs
 * the callback. An exception from the callback is reported and goes no further.
 */
#include "views/links/link_prompts.h"

#include "common/caught.h"
#include "common/desktop_hooks/link.h"
#include "views/links/address_breaks.h"

#include <QFontMetricsF>

using namespace Qt::StringLiterals;

LinkPrompts::LinkPrompts(QObject *parent) : QObject(parent) {}

LinkPrompts::~LinkPrompts() = default;

QString LinkPrompts::title() const { return LinkManager::confirmationTitle(); }

QString LinkPrompts::text(const QString &url, const QColor &accent, const QFont &font, qreal width) const {
    const AddressFit fit = QFontMetricsF(font).horizontalAdvance(url) <= width ? AddressFit::line : AddressFit::longer;
    return LinkManager::confirmationText(addressForWrapping(url, fit), accent.name());
}

QString LinkPrompts::spokenText(const QString &url) const { return LinkManager::spokenConfirmation(url); }

void LinkPrompts::ask(const QString &url, std::function<void(bool)> answer) {
    const int id = _nextId++;
    // Filed before the signal goes out, since a slot connected directly may call answer() while
    // the signal is still being emitted.
    _waiting.insert(id, std::move(answer));
    Q_EMIT confirmationRequested(id, url);
}

void LinkPrompts::answer(int id, bool confirmed) {
    // take() removes the entry before the callback runs, so a second answer to the same id, like
    // an unknown id, gets an empty function and stops at the next line.
    const auto fn = _waiting.take(id);
    if (!fn) return;
    try {
        fn(confirmed);
    } catch (...) {
        reportCaught(u"link confirmation"_s);
    }
}

#include "moc_link_prompts.cpp"
