#include "common/enum_meta.h"

using namespace Qt::StringLiterals;

namespace pelko {

namespace {
QStringList splitNames(const char *text, QChar separator) {
    QStringList out;
    for (const QString &part : QString::fromUtf8(text).split(separator)) {
        QString name = part.trimmed();
        // A value spelled like a C++ keyword is declared with a trailing "_".
        if (separator == u',' && name.endsWith(u'_')) name.chop(1);
        out.push_back(name);
    }
    return out;
}
}  // namespace

EnumMeta::EnumMeta(const char *typeName, const char *names, const char *jsonNames)
    : _typeName(QString::fromUtf8(typeName)), _names(splitNames(names, u',')) {
    // "|" rather than "," so that a JSON name may be empty and still counted.
    _jsonNames = jsonNames != nullptr ? splitNames(jsonNames, u'|') : _names;
    Q_ASSERT(_jsonNames.size() == _names.size());
}

QString EnumMeta::unsupportedMessage(const QString &value) const {
    return u"`"_s + value + u"` is not one of the supported values: "_s + _jsonNames.join(u", "_s);
}

QString EnumMeta::missingMessage() const {
    return u"A value must be provided. Supported values: "_s + _jsonNames.join(u", "_s);
}

}  // namespace pelko
