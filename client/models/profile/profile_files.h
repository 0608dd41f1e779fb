#pragma once

// The configuration file of every profile (profiles/<id>.yaml in the home
// directory) and the download that refreshes a subscription. Each operation
// returns the changed profile; storing the record is the caller's business.

#include "models/profile/profile.h"
#include "common/result.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

// A downloaded body with its response headers.
struct FileResponse {
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;

    // Header names compare without regard to case; none when absent.
    [[nodiscard]] std::optional<QString> header(const QByteArray &name) const;
};

// What the file operations need from outside: the download (through the
// engine's port when it runs) and the engine's check of a configuration file
// (empty text = valid, else the reason). The application core wires both.
struct ProfileFileIo {
    std::function<QCoro::Task<Result<FileResponse>>(QString url)> fetch;
    std::function<QCoro::Task<QString>(QString path)> validate;
};

namespace ProfileExtension {

QString fileName(const Profile &profile);     // "<id>.yaml"
QString updatingKey(const Profile &profile);  // "profile_<id>"
QString filePath(const Profile &profile);     // home/profiles/<id>.yaml, not created

// The profile file's path; the file is created empty (with its folders) when
// missing.
QCoro::Task<Result<QString>> file(Profile profile);

// Downloads the profile's URL and stores the body through saveFile. The label
// stays when the profile has one; else the server's file name, else the id.
// The usage figures come from "subscription-userinfo" (zeros without it).
QCoro::Task<Result<Profile>> update(Profile profile, ProfileFileIo io);

// Stores bytes the engine accepts; a refusal is the error, with the engine's
// text, and the profile file keeps what it had. The temporary file is gone
// afterwards whatever happened.
QCoro::Task<Result<Profile>> saveFile(Profile profile, QByteArray bytes, ProfileFileIo io);

// Stores bytes without asking the engine.
QCoro::Task<Result<Profile>> saveFileDirect(Profile profile, QByteArray bytes);

// Downloads a subscription whose file is missing; none otherwise.
QCoro::Task<Result<std::optional<Profile>>> checkAndUpdateAndCopy(Profile profile, ProfileFileIo io);

}  // namespace ProfileExtension
