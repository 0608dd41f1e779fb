#pragma once

// The emergency recovery page: a recovery code pasted or typed, imported by
// the gateway client, or a bundle fetched from the built-in sources; one run
// at a time, and the outcome with the endpoint table's new version. A run
// that ends after the page went changes nothing.

#include "common/lifetime.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

#include <qcoro/qcorotask.h>

class RescueBackend;

class RescueImportModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the rescue services")
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(int outcome READ outcome NOTIFY changed)
    Q_PROPERTY(QString resultText READ resultText NOTIFY changed)

public:
    enum Outcome { NoOutcome = 0, Success = 1, Failure = 2 };
    Q_ENUM(Outcome)

    RescueImportModel(RescueBackend &backend, std::function<QString()> clipboardText, QObject *parent = nullptr);
    ~RescueImportModel() override;

    [[nodiscard]] const QString &code() const { return _code; }
    void setCode(const QString &code);
    [[nodiscard]] bool busy() const { return _busy; }
    [[nodiscard]] int outcome() const { return _outcome; }
    [[nodiscard]] const QString &resultText() const { return _resultText; }

    // The clipboard's text, trimmed, replaces the code unless it is empty.
    Q_INVOKABLE void paste();
    Q_INVOKABLE void importCode();
    Q_INVOKABLE void autoRescue();

    QCoro::Task<> runImport();
    QCoro::Task<> runAutoRescue();

Q_SIGNALS:
    void codeChanged();
    void changed();

private:
    void setResult(Outcome outcome, QString text);
    [[nodiscard]] QString versionLine() const;

    RescueBackend &_backend;
    std::function<QString()> _clipboardText;
    QString _code;
    bool _busy = false;
    Outcome _outcome = NoOutcome;
    QString _resultText;
    Lifetime _lifetime;
};
