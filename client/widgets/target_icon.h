#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// How a proxy-group icon source is read.
class TargetIcon : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_DISABLE_COPY_MOVE(TargetIcon)

public:
    explicit TargetIcon(QObject *parent = nullptr) : QObject(parent) {}

    // The code point of the default icon in the icon font.
    static constexpr char16_t defaultIconCodePoint = 0xE900;
    Q_INVOKABLE static QString defaultIconText() { return QString(QChar(defaultIconCodePoint)); }

    // A data address of the inline Base64 image in `src`, or empty when `src`
    // holds no valid Base64 part (it is then a web address). Only the decoded
    // bytes are carried over, never the rest of the text.
    Q_INVOKABLE static QString inlineImageUrl(const QString &src);
};
