/*
 * Computes the rows of a proxy list from one stored snapshot, resolving each proxy's selection
 * through a name index instead of scanning the groups for every row.
 */
#include "providers/derived/row_lookups.h"

#include "models/common/group_ext.h"

// The index is built from the member copy and points into its list, so _inputs must stay declared
// before _index, and groups must not be null.
RowLookups::RowLookups(const RowLookupInputs &inputs) : _inputs(inputs), _index(*_inputs.groups) {}

QString RowLookups::selectedName(const Group &group) const {
    return GroupExt::getCurrentSelectedName(group, _inputs.selectedMap.value(group.name));
}

ProxyRow RowLookups::row(const Proxy &proxy, const Group &owner) const {
    const SelectedProxyState real = ViewLogic::realSelected(proxy.name, _index, _inputs.selectedMap);
    const QString url = ViewLogic::realTestUrl(owner.testUrl, _inputs.settingsTestUrl);
    static const QStringList groupTypes = GroupTypeExtension::valueList();
    const bool isGroup = groupTypes.contains(proxy.type) && _index.find(proxy.name) != nullptr;
    ProxyRow r;
    r.name = proxy.name;
    r.type = proxy.type;
    r.delay = ViewLogic::delayFor(real, url, *_inputs.delays);
    r.desc = ViewLogic::proxyDescription(proxy, isGroup, isGroup ? real.proxyName : QString());
    r.selected = selectedName(owner) == proxy.name;
    return r;
}
