/*
 * Builds a file name from the label in one pass and trims it: "../ .a b" gives "a b", while "../"
 * leaves nothing and falls back to the id.
 */
#include "views/profiles/export_name.h"

namespace ExportName {

QString forProfile(const Profile &profile) {
    const QString label = ProfileExtension::realLabel(profile);
    QString name;
    name.reserve(label.size());
    for (const QChar c : label) {
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control) continue;
        if ((c == u'.' || c.isSpace()) && name.isEmpty()) continue;
        name.append(c);
    }
    name = name.trimmed();
    return name.isEmpty() ? QString::number(profile.id) : name;
}

}  // namespace ExportName
