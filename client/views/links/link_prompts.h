#pragma once

// The confirmations of subscription links: each asked link becomes a request
// the root view answers with its dialog; the answer goes back to whoever
// asked. Several may be open at once, each answered on its own.

#include <QColor>
#include <QFont>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

class LinkPrompts : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LinkPrompts)
    Q_PROPERTY(QString title READ title CONSTANT)

public:
    explicit LinkPrompts(QObject *parent = nullptr);
    ~LinkPrompts() override;

    // The question's title: adding a profile.
    [[nodiscard]] QString title() const;
    // The question, with the address escaped and set off in `accent`, and
    // broken as an address in lines `width` wide of `font`.
    Q_INVOKABLE QString text(const QString &url, const QColor &accent, const QFont &font, qreal width) const;
    // The same question as a screen reader hears it: plain, the address whole.
    Q_INVOKABLE QString spokenText(const QString &url) const;

    void ask(const QString &url, std::function<void(bool confirmed)> answer);
    // The dialog's answer; a dismissed dialog answers false.
    Q_INVOKABLE void answer(int id, bool confirmed);
    [[nodiscard]] int open() const { return int(_waiting.size()); }

Q_SIGNALS:
    void confirmationRequested(int id, const QString &url);

private:
    QHash<int, std::function<void(bool)>> _waiting;
    int _nextId = 1;
};
