#pragma once

// What the support chat's page asks of the program: the chat's address, what
// its web view may load, the hand-over to the system browser and its log
// lines, "[Crisp] " before each.

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class SupportChatServices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl chatUrl READ chatUrl CONSTANT)

public:
    explicit SupportChatServices(QObject *parent = nullptr);
    SupportChatServices(QUrl chatUrl, QObject *parent);

    [[nodiscard]] QUrl chatUrl() const { return _chatUrl; }

    Q_INVOKABLE [[nodiscard]] bool mayLoad(const QString &url) const;
    // Hands the chat to the system browser; a failure is logged and changes nothing on screen.
    Q_INVOKABLE void openExternally() const;
    Q_INVOKABLE void log(const QString &line) const;

private:
    QUrl _chatUrl;
};
