#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// CLDR plural categories a catalogue may give forms for; zero and two are
// never given, so they are read as Other.
enum class PluralCategory { One, Few, Many, Other };

// One catalogue entry: a fixed text, or a template of fixed pieces and
// argument slots, optionally with one form per plural category.
class Message {
public:
    struct Piece {
        QString text;  // used when arg < 0
        qsizetype arg = -1;
    };
    using Form = QList<Piece>;

    static Message simple(QString text);
    static Message templated(Form form);
    // `other` is required; the rest fall back to it.
    static Message plural(std::array<std::optional<Form>, 4> forms);

    [[nodiscard]] bool isSimple() const { return _simple; }
    // Arguments are already text (integers as plain ASCII digits); a slot
    // beyond the list reads as empty.
    [[nodiscard]] QString format(const QStringList &args, PluralCategory category) const;

private:
    bool _simple = true;
    QString _text;
    std::array<std::optional<Form>, 4> _forms;
};
