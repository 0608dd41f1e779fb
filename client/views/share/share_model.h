#pragma once

// The share page's invitation: the link, the message around it and the
// Telegram share address (both follow the language), the copy of either to
// the clipboard, and the QR card saved as a PNG image at three times its
// size. Saving shows "QR code saved" once the user chose a place; a failure
// goes to the log only.

#include "common/lifetime.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>
#include <memory>

class AppLocalizations;
class FilePicker;

class ShareModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the settings services")
    Q_DISABLE_COPY_MOVE(ShareModel)
    Q_PROPERTY(QString link READ link CONSTANT)
    Q_PROPERTY(QString message READ message NOTIFY textsChanged)
    Q_PROPERTY(QString telegramUrl READ telegramUrl NOTIFY textsChanged)

public:
    struct Deps {
        // The product site's address.
        QString site;
        // Where the image is saved.
        FilePicker &picker;
        // A short notice to the user.
        std::function<void(const QString &)> notify;
    };
    explicit ShareModel(Deps deps, QObject *parent = nullptr);
    ~ShareModel() override;

    [[nodiscard]] QString link() const { return _link; }
    [[nodiscard]] QString message() const;
    [[nodiscard]] QString telegramUrl() const;
    // The base of Telegram's web share address, a build setting.
    [[nodiscard]] static QString telegramShareBase();

    Q_INVOKABLE static void copy(const QString &text);
    // False when the address is not a web address; nothing is opened then.
    Q_INVOKABLE static bool openLink(const QString &link);
    Q_INVOKABLE void saveQr();

Q_SIGNALS:
    void textsChanged();

private:
    QCoro::Task<> saveQrImage();

    Deps _deps;
    QString _link;
    std::unique_ptr<AppLocalizations> _texts;
    Lifetime _lifetime;
};
