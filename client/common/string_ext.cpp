/*
 * Text helpers without shared state: JSON decoding that moves long texts to a worker, a digest,
 * checks on addresses and names, and a choice among optional labels.
 */
#include "common/string_ext.h"

#include "common/task/decode_json_task.h"

#include <QCryptographicHash>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace StringExtension {

bool decodesInWorker(qsizetype length) { return length >= decodeInWorkerThreshold; }

QCoro::Task<Result<Json>> commonToJSON(QString text) {
    // At 51,199 characters the text is parsed right here; from 51,200 on the job runs in a worker.
    if (decodesInWorker(text.size())) {
        auto job = decodeJSONTask(text);
        co_return co_await job;
    }
    auto parsed = pelko::json::parse(text);
    if (!parsed.value) co_return Result<Json>::error(parsed.error);
    co_return Result<Json>::success(std::move(*parsed.value));
}

QString toMd5(const QString &text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

std::optional<QByteArray> getBase64(const QString &text) {
    // For "data:image/png;base64,QUJD" the capture is "QUJD", which decodes to "ABC"; the dot ends
    // it at a line break.
    static const QRegularExpression pattern(u"base64,(.*)"_s);
    const auto m = pattern.match(text);
    const QString part = m.hasMatch() ? m.captured(1) : QString();
    if (part.isEmpty()) return std::nullopt;
    // Without the abort option, invalid characters would be skipped and damaged data returned.
    const auto decoded = QByteArray::fromBase64Encoding(part.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return decoded.decoded;
}

bool isUrl(const QString &text) {
    static const QRegularExpression pattern(u"^(http|https|ftp)://"_s);
    return pattern.match(text).hasMatch();
}

bool isSvg(const QString &text) { return text.endsWith(u".svg"_s); }

}  // namespace StringExtension

namespace StringNullExt {
QString takeFirstValid(const std::optional<QString> &text, const QList<std::optional<QString>> &others) {
    // " a " gives "a", while a text of spaces only falls through to the others.
    if (text && !text->trimmed().isEmpty()) return text->trimmed();
    for (const auto &o : others)
        if (o && !o->trimmed().isEmpty()) return o->trimmed();
    return QString();
}
}  // namespace StringNullExt

namespace PackageInfoExtension {
QString ua(const QString &version) { return u"Tovarine/v"_s + version + u" clash-verge Platform/windows"_s; }
}  // namespace PackageInfoExtension
