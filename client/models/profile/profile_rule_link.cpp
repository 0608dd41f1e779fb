/*
 * Builds a link's row key; the link overload passes its three fields on to the overload that takes
 * the parts.
 */
#include "models/profile/profile_rule_link.h"

#include <QStringList>

namespace ProfileRuleLinkExt {

QString key(std::optional<qint64> profileId, qint64 ruleId, std::optional<RuleScene> scene) {
    QStringList parts;
    // Absent parts leave no separator behind: rule 9 alone gives "9".
    if (profileId) parts.push_back(QString::number(*profileId));
    parts.push_back(QString::number(ruleId));
    if (scene) parts.push_back(pelko::enumName(*scene));
    return parts.join(u'_');
}

QString key(const ProfileRuleLink &link) { return key(link.profileId, link.ruleId, link.scene); }

}  // namespace ProfileRuleLinkExt
