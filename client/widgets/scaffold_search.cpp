/*
 * Runs search mode as a small state machine. The free step function decides, without side effects,
 * the next state, whether the field is cleared and what text is reported; apply then carries that
 * out on the properties and the callback. The search state object and the enabled flag set the
 * mode from outside, past step.
 */
#include "widgets/scaffold_search.h"

namespace scaffold_search {

// An event that doesn't fit the current mode returns the state unchanged, with nothing cleared or
// reported.
Step step(State state, Event event, const QString &text) {
    const Step nothing{state, false, std::nullopt};
    const bool searching = state.mode == Mode::searching;
    switch (event) {
    case Event::enter:
        if (state.mode != Mode::idle) return nothing;
        return {{Mode::searching, state.hasText}, false, std::nullopt};
    case Event::exit:
        if (!searching) return nothing;
        // Leaving reports an empty text, so the callback also learns that the query is gone.
        return {{Mode::idle, false}, true, QString()};
    case Event::close:
        if (!searching) return nothing;
        // A first close empties the field, a second one leaves.
        if (state.hasText) return {{Mode::searching, false}, true, QString()};
        // No report here: the field is already empty. With "abc" typed, the first close reports an
        // empty text and the second only changes the mode.
        return {{Mode::idle, false}, false, std::nullopt};
    case Event::edit:
        if (!searching) return nothing;
        return {{Mode::searching, !text.isEmpty()}, false, text};
    }
    return nothing;
}

}  // namespace scaffold_search

using namespace scaffold_search;

namespace {

// Callbacks are compared by identity, so a newly created function counts as a change even with the
// same body. A missing or null query differs from an empty one.
bool sameSearchState(const QJSValue &a, const QJSValue &b) {
    const bool aSet = a.isObject(), bSet = b.isObject();
    if (aSet != bSet) return false;
    if (!aSet) return true;
    const auto query = [](const QJSValue &v) {
        const QJSValue q = v.property(QStringLiteral("query"));
        return q.isUndefined() || q.isNull() ? std::optional<QString>() : q.toString();
    };
    return a.property(QStringLiteral("onSearch")).strictlyEquals(b.property(QStringLiteral("onSearch"))) &&
           a.property(QStringLiteral("autoAddSearch")).toBool() ==
               b.property(QStringLiteral("autoAddSearch")).toBool() &&
           query(a) == query(b);
}

}  // namespace

ScaffoldSearch::ScaffoldSearch(QObject *parent) : QObject(parent) {}

State ScaffoldSearch::fromParameter() const {
    // The mode follows the query's presence, not its content: an empty string still means
    // searching.
    if (!_enabled || !_searchState.isObject()) return {Mode::unavailable, _state.hasText};
    const QJSValue query = _searchState.property(QStringLiteral("query"));
    const bool on = !query.isUndefined() && !query.isNull();
    return {on ? Mode::searching : Mode::idle, _state.hasText};
}

void ScaffoldSearch::setSearchState(const QJSValue &value) {
    if (sameSearchState(value, _searchState)) return;
    _searchState = value;
    _onSearch = value.isObject() ? value.property(QStringLiteral("onSearch")) : QJSValue();
    _autoAddSearch = value.isObject() && value.property(QStringLiteral("autoAddSearch")).toBool();
    // The callback and _autoAddSearch are stored by now; setState reads the latter for the search
    // button.
    State next = fromParameter();
    // A new search state that leaves search mode starts over with an empty field.
    if (next.mode != Mode::searching && _state.hasText) {
        next.hasText = false;
        // Clears the field without calling onSearch, unlike an exit by the user.
        _text.setValue(QString());
    }
    setState(next);
    Q_EMIT searchStateChanged();
}

void ScaffoldSearch::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    setState(fromParameter());
    Q_EMIT enabledChanged();
}

void ScaffoldSearch::setState(State state) {
    _state = state;
    // Grouped so that bindings reading both properties never see one new and one old value.
    Qt::beginPropertyUpdateGroup();
    _searching.setValue(state.mode == Mode::searching);
    _showsSearchButton.setValue(state.mode == Mode::idle && _autoAddSearch);
    Qt::endPropertyUpdateGroup();
}

void ScaffoldSearch::apply(Event event, const QString &text) {
    const Step s = step(_state, event, text);
    if (s.clearField) _text.setValue(QString());
    else if (event == Event::edit && s.report) _text.setValue(text);
    // The callback finds the field already updated, but _state and the properties still hold the
    // old mode until setState below.
    if (s.report && _onSearch.isCallable()) _onSearch.call({QJSValue(*s.report)});
    setState(s.next);
}

void ScaffoldSearch::enter() { apply(Event::enter); }
void ScaffoldSearch::exit() { apply(Event::exit); }
void ScaffoldSearch::close() { apply(Event::close); }
void ScaffoldSearch::edit(const QString &text) { apply(Event::edit, text); }

bool ScaffoldSearch::tryPop() {
    // True lets the pop go on; false means it was used up by ending the search, in one go even
    // when the field has text.
    if (!searching()) return true;
    exit();
    return false;
}

#include "moc_scaffold_search.cpp"
