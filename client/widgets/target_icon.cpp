/*
 * Turns the decoded Base64 bytes of an icon source into a data URL with a generic type.
 */
#include "widgets/target_icon.h"

#include "common/string_ext.h"

QString TargetIcon::inlineImageUrl(const QString &src) {
    const auto bytes = StringExtension::getBase64(src);
    if (!bytes) return {};
    return QStringLiteral("data:application/octet-stream;base64,") + QString::fromLatin1(bytes->toBase64());
}

#include "moc_target_icon.cpp"
