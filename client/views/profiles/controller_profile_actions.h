#pragma once

// The profiles page's actions over the controller: its profile operations,
// guarded runs, message dialog and notices, the save dialog and the system
// clipboard.

#include "views/profiles/profile_actions.h"

class AppController;
class FilePicker;

class ControllerProfileActions final : public ProfileActions {
public:
    ControllerProfileActions(AppController &c, FilePicker *picker) : _c(c), _picker(picker) {}

    QCoro::Task<QString> update(Profile profile) override;
    QCoro::Task<> sync(Profile profile) override;
    void reorder(QList<Profile> profiles) override;
    QCoro::Task<> remove(qint64 id) override;
    QCoro::Task<bool> confirm(QString title, QString text) override;
    QCoro::Task<Result<std::optional<QString>>> exportFile(Profile profile, QString name) override;
    QCoro::Task<QString> previewText(qint64 id) override;
    void notify(QString text) override;
    void copyText(QString text) override;
    QCoro::Task<> addFromUrl(QString url) override;
    QCoro::Task<> addFromFile() override;
    QCoro::Task<> addFromQrCode() override;

private:
    AppController &_c;
    FilePicker *_picker;
};
