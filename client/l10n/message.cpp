/*
 * Builds catalogue entries and renders them: the factories fill either the fixed text or the
 * forms, and format picks a form and joins its pieces.
 */
#include "l10n/message.h"

Message Message::simple(QString text) {
    Message m;
    m._text = std::move(text);
    return m;
}

Message Message::templated(Form form) {
    Message m;
    m._simple = false;
    m._forms[static_cast<int>(PluralCategory::Other)] = std::move(form);
    return m;
}

Message Message::plural(std::array<std::optional<Form>, 4> forms) {
    Message m;
    m._simple = false;
    m._forms = std::move(forms);
    return m;
}

QString Message::format(const QStringList &args, PluralCategory category) const {
    if (_simple) return _text;
    const auto &chosen = _forms[static_cast<int>(category)];
    // The forms are indexed by PluralCategory, so their order must follow the enum; without an
    // Other form the result is empty.
    const auto &form = chosen ? chosen : _forms[static_cast<int>(PluralCategory::Other)];
    if (!form) return {};
    QString out;
    for (const Piece &p : *form) out += p.arg < 0 ? p.text : args.value(p.arg);
    return out;
}
