#pragma once

// The profile editor's actions over the controller: the profile store and
// its files, the engine's check, the open dialog, message dialogs and notices.

#include "views/profiles/profile_editor_actions.h"

class AppController;
class FilePicker;

class ControllerProfileEditorActions final : public ProfileEditorActions {
public:
    ControllerProfileEditorActions(AppController &c, FilePicker *picker) : _c(c), _picker(picker) {}

    [[nodiscard]] bool exists(qint64 id) const override;
    void put(Profile profile) override;
    QCoro::Task<QString> update(Profile profile) override;
    QCoro::Task<Result<Profile>> saveFile(Profile profile, QByteArray bytes) override;
    QCoro::Task<std::optional<FileInfo>> fileInfo(Profile profile) override;
    QCoro::Task<std::optional<QString>> readFile(Profile profile) override;
    QCoro::Task<Result<QString>> validate(QString text) override;
    QCoro::Task<Result<std::optional<QByteArray>>> pickFile() override;
    QCoro::Task<bool> confirm(QString title, QString text) override;
    void tell(QString title, QString text) override;
    void notify(QString text) override;
    void applyLater() override;
    [[nodiscard]] QString describe(const FileInfo &info) const override;

private:
    AppController &_c;
    FilePicker *_picker;
};
