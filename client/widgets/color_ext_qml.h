#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The colour shades and text helpers for QML. Pure functions of their
// arguments, so bindings that call them follow every argument they read.
class ColorExtQml : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ColorExt)
    QML_SINGLETON
    Q_DISABLE_COPY_MOVE(ColorExtQml)

public:
    explicit ColorExtQml(QObject *parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE static QColor opacity0(const QColor &c);
    Q_INVOKABLE static QColor opacity10(const QColor &c);
    Q_INVOKABLE static QColor opacity15(const QColor &c);
    Q_INVOKABLE static QColor opacity30(const QColor &c);
    Q_INVOKABLE static QColor opacity38(const QColor &c);
    Q_INVOKABLE static QColor opacity50(const QColor &c);
    Q_INVOKABLE static QColor opacity60(const QColor &c);
    Q_INVOKABLE static QColor opacity80(const QColor &c);
    Q_INVOKABLE static QColor darken(const QColor &c, int percent = 10);
    Q_INVOKABLE static QColor blendDarken(const QColor &c, bool darkTheme, double fraction);
    Q_INVOKABLE static QString hex(const QColor &c);

    // The text as rich text whose emoji runs use the emoji font; every run is
    // escaped, so outside text never becomes markup.
    Q_INVOKABLE static QString emojiRichText(const QString &text, const QString &emojiFamily);
    // Whether a text of `measuredWidth` is cut in `maxWidth`; an unbounded or
    // unknown width never cuts.
    Q_INVOKABLE static bool isCut(double maxWidth, double measuredWidth);
};
