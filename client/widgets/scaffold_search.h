#pragma once

#include <QJSValue>
#include <QObject>
#include <QProperty>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The search mode of a page frame's app bar, as a pure transition table.
namespace scaffold_search {

enum class Mode {
    unavailable,  // the page has no search state (or a ready app bar)
    idle,         // a search state, search mode off (query absent)
    searching,    // search mode on (query present)
};

struct State {
    Mode mode = Mode::unavailable;
    bool hasText = false;  // the search field holds text
    bool operator==(const State &) const = default;
};

enum class Event {
    enter,  // the search button
    exit,   // the back arrow, a back request, or the page leaving search mode
    close,  // the close button
    edit,   // the user edited the field (the new text goes with it)
};

struct Step {
    State next;
    bool clearField = false;
    std::optional<QString> report;  // what the page's onSearch hears
    bool operator==(const Step &) const = default;
};

// What `event` does in `state`; `text` is the field's new text for `edit`.
[[nodiscard]] Step step(State state, Event event, const QString &text = {});

}  // namespace scaffold_search

// Applies the table to a page frame. `searchState` is the page's parameter,
// {onSearch: function(text), autoAddSearch: bool, query: string or absent}; a
// new value that differs (another callback, flag or query) replaces the
// current one and with it the mode, an equal one changes nothing. Search
// input reaches the page only through its onSearch.
class ScaffoldSearch : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(ScaffoldSearch)
    Q_PROPERTY(QJSValue searchState READ searchState WRITE setSearchState NOTIFY searchStateChanged)
    // False while the page has a ready app bar: then there is no search at all.
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY searchingChanged BINDABLE bindableSearching)
    Q_PROPERTY(bool showsSearchButton READ showsSearchButton NOTIFY showsSearchButtonChanged BINDABLE
                   bindableShowsSearchButton)
    // The field's text; the field shows it and reports edits through edit().
    Q_PROPERTY(QString text READ text NOTIFY textChanged BINDABLE bindableText)

public:
    explicit ScaffoldSearch(QObject *parent = nullptr);

    [[nodiscard]] QJSValue searchState() const { return _searchState; }
    void setSearchState(const QJSValue &value);
    [[nodiscard]] bool enabled() const { return _enabled; }
    void setEnabled(bool enabled);

    [[nodiscard]] bool searching() const { return _searching.value(); }
    [[nodiscard]] QBindable<bool> bindableSearching() { return &_searching; }
    [[nodiscard]] bool showsSearchButton() const { return _showsSearchButton.value(); }
    [[nodiscard]] QBindable<bool> bindableShowsSearchButton() { return &_showsSearchButton; }
    [[nodiscard]] QString text() const { return _text.value(); }
    [[nodiscard]] QBindable<QString> bindableText() { return &_text; }

    Q_INVOKABLE void enter();
    // handleExitSearching: leaves search mode (telling onSearch ""), only when on.
    Q_INVOKABLE void exit();
    Q_INVOKABLE void close();
    Q_INVOKABLE void edit(const QString &text);
    // The page's pop guard: a back request in search mode only leaves it.
    Q_INVOKABLE bool tryPop();

Q_SIGNALS:
    void searchStateChanged();
    void enabledChanged();
    void searchingChanged();
    void showsSearchButtonChanged();
    void textChanged();

private:
    void apply(scaffold_search::Event event, const QString &text = {});
    void setState(scaffold_search::State state);
    [[nodiscard]] scaffold_search::State fromParameter() const;

    QJSValue _searchState;
    bool _enabled = true;
    bool _autoAddSearch = false;
    QJSValue _onSearch;
    scaffold_search::State _state;
    Q_OBJECT_BINDABLE_PROPERTY(ScaffoldSearch, bool, _searching, &ScaffoldSearch::searchingChanged)
    Q_OBJECT_BINDABLE_PROPERTY(ScaffoldSearch, bool, _showsSearchButton, &ScaffoldSearch::showsSearchButtonChanged)
    Q_OBJECT_BINDABLE_PROPERTY(ScaffoldSearch, QString, _text, &ScaffoldSearch::textChanged)
};
