#pragma once

// What the subscription bar under a profile or provider says: nothing without
// a quota, else the share of it used and the line "used / total · expiry".
// Set its figures from the record; the texts follow the current language.

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>

class AppLocalizations;

class SubscriptionInfoText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // A map with "upload", "download", "total" and "expire", or nothing.
    Q_PROPERTY(QVariant info READ info WRITE setInfo NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    // used / total, not clamped: more than the quota draws a full bar.
    Q_PROPERTY(double ratio READ ratio NOTIFY changed)
    Q_PROPERTY(QString line READ line NOTIFY changed)

public:
    explicit SubscriptionInfoText(QObject *parent = nullptr);
    ~SubscriptionInfoText() override;

    [[nodiscard]] QVariant info() const { return _info; }
    void setInfo(const QVariant &info);
    [[nodiscard]] bool shown() const { return _total != 0; }
    [[nodiscard]] double ratio() const;
    [[nodiscard]] QString line() const;

    // The line for these figures; expire 0 means no end.
    [[nodiscard]] static QString lineFor(qint64 used, qint64 total, qint64 expire, const QString &noEnd);

Q_SIGNALS:
    void changed();

private:
    std::unique_ptr<AppLocalizations> _texts;
    QVariant _info;
    qint64 _used = 0;
    qint64 _total = 0;
    qint64 _expire = 0;
};
