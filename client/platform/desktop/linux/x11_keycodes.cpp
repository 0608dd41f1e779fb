/*
 * Translates between USB HID usages and X keycodes through one table of kernel key codes.
 * fromUsage looks the usage up and adds the evdev offset; toUsage subtracts the offset and
 * searches an inverted copy of the same table. Both tables are built on first use and not changed
 * afterwards.
 */
#include "platform/desktop/linux/x11_keycodes.h"

#include <linux/input-event-codes.h>

#include <QHash>

namespace X11Keycodes {

namespace {

// Puts the keyboard page 0x07 in the upper half: usage(0x04), the A key, is 0x00070004.
constexpr qint64 usage(int id) { return 0x00070000 | id; }

// HID keyboard-page usage → kernel key code.
const QHash<qint64, int> &kernelCodes() {
    static const QHash<qint64, int> codes = [] {
        const int letters[26] = {KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I,
                                 KEY_J, KEY_K, KEY_L, KEY_M, KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R,
                                 KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z};
        // HID orders the digits 1 to 9 and then 0, so 0x1E is 1 and 0x27 is 0; the array must keep
        // that order.
        const int digits[10] = {KEY_1, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6, KEY_7, KEY_8, KEY_9, KEY_0};
        const int functions[12] = {KEY_F1, KEY_F2, KEY_F3, KEY_F4,  KEY_F5,  KEY_F6,
                                   KEY_F7, KEY_F8, KEY_F9, KEY_F10, KEY_F11, KEY_F12};
        QHash<qint64, int> h;
        for (int i = 0; i < 26; ++i) h.insert(usage(0x04 + i), letters[i]);
        for (int i = 0; i < 10; ++i) h.insert(usage(0x1E + i), digits[i]);
        for (int i = 0; i < 12; ++i) h.insert(usage(0x3A + i), functions[i]);
        const std::pair<int, int> rest[] = {
            {0x28, KEY_ENTER},      {0x29, KEY_ESC},       {0x2A, KEY_BACKSPACE}, {0x2B, KEY_TAB},
            {0x2C, KEY_SPACE},      {0x2D, KEY_MINUS},     {0x2E, KEY_EQUAL},     {0x2F, KEY_LEFTBRACE},
            {0x30, KEY_RIGHTBRACE}, {0x31, KEY_BACKSLASH}, {0x33, KEY_SEMICOLON}, {0x34, KEY_APOSTROPHE},
            {0x35, KEY_GRAVE},      {0x36, KEY_COMMA},     {0x37, KEY_DOT},       {0x38, KEY_SLASH},
            {0x39, KEY_CAPSLOCK},   {0x4A, KEY_HOME},      {0x4B, KEY_PAGEUP},    {0x4C, KEY_DELETE},
            {0x4D, KEY_END},        {0x4E, KEY_PAGEDOWN},  {0x4F, KEY_RIGHT},     {0x50, KEY_LEFT},
            {0x51, KEY_DOWN},       {0x52, KEY_UP},        {0xE0, KEY_LEFTCTRL},  {0xE1, KEY_LEFTSHIFT},
            {0xE2, KEY_LEFTALT},    {0xE3, KEY_LEFTMETA},  {0xE4, KEY_RIGHTCTRL}, {0xE5, KEY_RIGHTSHIFT},
            {0xE6, KEY_RIGHTALT},   {0xE7, KEY_RIGHTMETA},
        };
        for (const auto &[id, code] : rest) h.insert(usage(id), code);
        // This usage lies outside the keyboard page, so it is inserted whole, without usage().
        h.insert(0x00000012, KEY_FN);
        return h;
    }();
    return codes;
}

constexpr int kEvdevOffset = 8;

}  // namespace

std::optional<quint8> fromUsage(qint64 key) {
    const auto it = kernelCodes().constFind(key);
    if (it == kernelCodes().cend()) return std::nullopt;
    // For the A key, kernel code 30 becomes keycode 38.
    const int code = *it + kEvdevOffset;
    if (code > 255) return std::nullopt;  // the core protocol has 8-bit keycodes
    return quint8(code);
}

std::optional<qint64> toUsage(quint32 keycode) {
    static const QHash<int, qint64> byCode = [] {
        // Inverting loses nothing because no kernel code occurs twice in the table; a new entry
        // that reused one would make the answer here depend on hash order.
        QHash<int, qint64> h;
        for (auto it = kernelCodes().cbegin(); it != kernelCodes().cend(); ++it) h.insert(it.value(), it.key());
        return h;
    }();
    // Keycodes below 8 turn negative here and are simply not found.
    const auto it = byCode.constFind(int(keycode) - kEvdevOffset);
    if (it == byCode.cend()) return std::nullopt;
    return *it;
}

}  // namespace X11Keycodes
