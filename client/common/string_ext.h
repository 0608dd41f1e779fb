#pragma once

#include "common/json.h"
#include "common/result.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace StringExtension {
// Decodes JSON; texts of 51,200 characters or more in a background worker.
QCoro::Task<Result<Json>> commonToJSON(QString text);
// Whether commonToJSON hands a text of this length to a worker.
bool decodesInWorker(qsizetype length);
QString toMd5(const QString &text);  // 32 lower-case hex digits of the UTF-8 bytes
// The Base64 part of a data URI ("...base64,XXXX"); none when empty or invalid.
std::optional<QByteArray> getBase64(const QString &text);
bool isUrl(const QString &text);  // http://, https:// or ftp://
bool isSvg(const QString &text);  // ends with ".svg"
}  // namespace StringExtension

namespace StringNullExt {
// The text trimmed when not blank, else the first non-blank of others trimmed, else "".
QString takeFirstValid(const std::optional<QString> &text, const QList<std::optional<QString>> &others = {});
}  // namespace StringNullExt

namespace PackageInfoExtension {
// "Tovarine/v<version> clash-verge Platform/windows"
QString ua(const QString &version);
}  // namespace PackageInfoExtension
