/*
 * One ordered list of key codes and labels is built on first use, and both the label lookup and
 * the list of known keys are derived from it, so the two cannot drift apart. A new key therefore
 * needs one new row, and its place decides where it appears among the known keys.
 */
#include "common/desktop_hooks/keyboard.h"

#include <QHash>

#include <utility>

using namespace Qt::StringLiterals;

namespace KeyboardKeyExt {

namespace {

// `id` must fit in the low 16 bits, since higher bits would change the page it is joined to.
constexpr qint64 usage(int id) { return 0x00070000 | id; }

const QList<std::pair<qint64, QString>> &table() {
    static const QList<std::pair<qint64, QString>> keys = [] {
        QList<std::pair<qint64, QString>> t;
        // The last step, i = 25, gives usage 0x1D and "Z"; the digits take over at 0x1E.
        for (int i = 0; i < 26; ++i) t.push_back({usage(0x04 + i), QString(QChar(u'A' + i))});
        for (int i = 0; i < 9; ++i) t.push_back({usage(0x1E + i), QString::number(i + 1)});
        // Zero comes after nine in the usage codes, so it stands outside the loop, whose label
        // would have been "10" here.
        t.push_back({usage(0x27), u"0"_s});
        t.append({
            {usage(0x28), u"ENTER"_s},
            {usage(0x29), u"ESCAPE"_s},
            {usage(0x2A), u"BACKSPACE"_s},
            {usage(0x2B), u"TAB"_s},
            {usage(0x2C), u"SPACE"_s},
            {usage(0x2D), u"-"_s},
            {usage(0x2E), u"="_s},
            {usage(0x2F), u"["_s},
            {usage(0x30), u"]"_s},
            {usage(0x31), u"\\"_s},
            {usage(0x33), u";"_s},
            {usage(0x34), u"\""_s},
            {usage(0x35), u"`"_s},
            {usage(0x36), u","_s},
            {usage(0x37), u"."_s},
            {usage(0x38), u"/"_s},
            {usage(0x39), u"CAPSLOCK"_s},
        });
        // F12 ends the run at 0x3A + 11 = 0x45.
        for (int i = 0; i < 12; ++i) t.push_back({usage(0x3A + i), u'F' + QString::number(i + 1)});
        // Left and right modifiers are separate codes with one shared label (0xE0 and 0xE4 are
        // both "CTRL"), so a label cannot be turned back into a single code.
        t.append({
            {usage(0x4A), u"HOME"_s},
            {usage(0x4B), u"PAGEUP"_s},
            {usage(0x4C), u"DELETE"_s},
            {usage(0x4D), u"END"_s},
            {usage(0x4E), u"PAGEDOWN"_s},
            {usage(0x4F), u"\u2192"_s},
            {usage(0x50), u"\u2190"_s},
            {usage(0x51), u"\u2193"_s},
            {usage(0x52), u"\u2191"_s},
            {usage(0xE0), u"CTRL"_s},
            {usage(0xE4), u"CTRL"_s},
            {usage(0xE1), u"SHIFT"_s},
            {usage(0xE5), u"SHIFT"_s},
            {usage(0xE2), u"ALT"_s},
            {usage(0xE6), u"ALT"_s},
            {usage(0xE3), u"WIN"_s},
            {usage(0xE7), u"WIN"_s},
            {kFn, u"FN"_s},
        });
        return t;
    }();
    return keys;
}

}  // namespace

QString label(qint64 key) {
    static const QHash<qint64, QString> byUsage = [] {
        QHash<qint64, QString> h;
        for (const auto &[u, text] : table()) h.insert(u, text);
        return h;
    }();
    return byUsage.value(key, u"Unknown"_s);
}

const QList<qint64> &knownKeys() {
    static const QList<qint64> keys = [] {
        QList<qint64> out;
        for (const auto &entry : table()) out.push_back(entry.first);
        return out;
    }();
    return keys;
}

}  // namespace KeyboardKeyExt
