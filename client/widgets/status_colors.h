#pragma once

// The fixed colours that carry a state on the dashboard, beside the tonal
// roles of the scheme: live or done, work in progress (and the accent), on
// but not connecting, a warning, Enhanced Mode, the global mode and a
// success bar. Marks (icons, dots, fills, tracks) take them as they are.
// Text takes the `…Text` roles, which are the same hue made dark enough to
// read on the light theme's surfaces (4.5:1) and the bright one on the dark
// theme's.

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class StatusColors : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the theme's status colours")
    Q_DISABLE_COPY_MOVE(StatusColors)
    Q_PROPERTY(QColor live READ live CONSTANT)
    Q_PROPERTY(QColor liveDeep READ liveDeep CONSTANT)
    Q_PROPERTY(QColor progress READ progress CONSTANT)
    Q_PROPERTY(QColor standby READ standby CONSTANT)
    Q_PROPERTY(QColor warning READ warning CONSTANT)
    Q_PROPERTY(QColor enhanced READ enhanced CONSTANT)
    Q_PROPERTY(QColor globalMode READ globalMode CONSTANT)
    Q_PROPERTY(QColor failure READ failure CONSTANT)
    Q_PROPERTY(QColor success READ success CONSTANT)
    Q_PROPERTY(QColor onSuccess READ onSuccess CONSTANT)
    Q_PROPERTY(QColor liveText READ liveText NOTIFY changed)
    Q_PROPERTY(QColor progressText READ progressText NOTIFY changed)
    Q_PROPERTY(QColor warningText READ warningText NOTIFY changed)
    Q_PROPERTY(QColor failureText READ failureText NOTIFY changed)
    Q_PROPERTY(QColor globalModeText READ globalModeText NOTIFY changed)

public:
    explicit StatusColors(QObject *parent = nullptr) : QObject(parent) {}

    [[nodiscard]] static QColor live() { return QColor(0x22, 0xB5, 0x73); }
    // The live button's gradient end.
    [[nodiscard]] static QColor liveDeep() { return QColor(0x0E, 0x7A, 0x4E); }
    [[nodiscard]] static QColor progress() { return QColor(0x3E, 0x7B, 0xFA); }
    [[nodiscard]] static QColor standby() { return QColor(0x5B, 0x9D, 0xFF); }
    [[nodiscard]] static QColor warning() { return QColor(0xD9, 0x8E, 0x04); }
    [[nodiscard]] static QColor enhanced() { return QColor(0x8B, 0x5C, 0xF6); }
    [[nodiscard]] static QColor globalMode() { return QColor(0x5B, 0x63, 0xE8); }
    [[nodiscard]] static QColor failure() { return QColor(0xF4, 0x43, 0x36); }
    [[nodiscard]] static QColor success() { return QColor(0x66, 0xBB, 0x6A); }
    // Text on the success bar.
    [[nodiscard]] static QColor onSuccess() { return QColor(0x0B, 0x2A, 0x10); }
    // Text on a bar of `fill`: white, or a near black where white would not
    // read (the light greens and ambers).
    Q_INVOKABLE static QColor textOn(const QColor &fill);
    // WCAG's contrast ratio of two opaque colours, 1 to 21.
    [[nodiscard]] static double contrast(const QColor &a, const QColor &b);

    [[nodiscard]] QColor liveText() const { return liveText(_dark); }
    [[nodiscard]] QColor progressText() const { return progressText(_dark); }
    [[nodiscard]] QColor warningText() const { return warningText(_dark); }
    [[nodiscard]] QColor failureText() const { return failureText(_dark); }
    [[nodiscard]] QColor globalModeText() const { return globalModeText(_dark); }
    [[nodiscard]] static QColor liveText(bool dark) { return dark ? live() : QColor(0x0A, 0x63, 0x40); }
    [[nodiscard]] static QColor progressText(bool dark) { return dark ? standby() : QColor(0x23, 0x50, 0xB5); }
    [[nodiscard]] static QColor warningText(bool dark) {
        return dark ? QColor(0xE8, 0xA0, 0x20) : QColor(0x7A, 0x55, 0x00);
    }
    [[nodiscard]] static QColor failureText(bool dark) {
        return dark ? QColor(0xFF, 0x6E, 0x62) : QColor(0xC6, 0x28, 0x28);
    }
    [[nodiscard]] static QColor globalModeText(bool dark) {
        return dark ? QColor(0xA3, 0xA8, 0xFF) : QColor(0x3F, 0x46, 0xC4);
    }
    // The text role of a status mark in the given brightness (the mark
    // itself when it has none).
    Q_INVOKABLE static QColor textFor(const QColor &mark, bool dark);

    [[nodiscard]] bool isDark() const { return _dark; }
    void setDark(bool dark) {
        if (_dark == dark) return;
        _dark = dark;
        Q_EMIT changed();
    }

Q_SIGNALS:
    void changed();

private:
    bool _dark = false;
};
