/*
 * Picks the group entries out of the engine's proxy map in the order of the state's name list,
 * reads each with its members and leaves the sorting to computeSort. Members are looked up in the
 * same map, so a member can itself be a group. Exceptions thrown while reading travel up to
 * toGroups, which turns them into an error Result.
 */
#include "common/task/engine/to_groups_task.h"

#include "models/compute.h"

#include <QStringList>

namespace {

bool isGroupType(const Json &entry, const QStringList &groupTypes) {
    if (!entry.is_object()) return false;
    auto t = entry.find("type");
    // An entry whose type is missing or not a text is passed over and does not fail the list.
    return t != entry.end() && t->is_string() && groupTypes.contains(QString::fromStdString(t->get<std::string>()));
}

// The group's own fields are read from its entry; its members are read one by
// one from theirs, so no member entry is copied into the group's.
Group readGroup(const Json &entry, const QMap<QString, Json> &proxies) {
    Json head = Json::object();
    for (auto it = entry.begin(); it != entry.end(); ++it)
        if (it.key() != "all") head[it.key()] = it.value();
    Group g = Group::fromJson(head);
    auto all = entry.find("all");
    // A missing or null member list is no error: the group is returned with only its own fields
    // read.
    if (all == entry.end() || all->is_null()) return g;
    pelko::json::requireKind(*all, Json::value_t::array, "array");
    g.all.reserve(qsizetype(all->size()));
    for (const Json &member : *all) {
        QString memberName;
        pelko::json::read(member, memberName);
        auto found = proxies.constFind(memberName);
        // A member name with no entry in the map is dropped, so the group can hold fewer members
        // than the engine listed.
        if (found == proxies.constEnd()) continue;
        g.all.push_back(Proxy::fromJson(*found));
    }
    return g;
}

}  // namespace

Result<QList<Group>> toGroups(ComputeGroupsState state) {
    const auto &proxies = state.proxiesData.proxies;
    if (proxies.isEmpty()) return Result<QList<Group>>::success({});
    const QStringList groupTypes = GroupTypeExtension::valueList();
    QList<Group> groups;
    try {
        for (const QString &name : state.proxiesData.all) {
            auto entry = proxies.constFind(name);
            if (entry == proxies.constEnd() || !isGroupType(*entry, groupTypes)) continue;
            groups.push_back(readGroup(*entry, proxies));
        }
    } catch (const std::exception &e) {
        return Result<QList<Group>>::error(pelko::json::describeException(e));
    }
    return Result<QList<Group>>::success(
        computeSort(groups, state.sortType, state.delayMap, state.selectedMap, state.defaultTestUrl));
}

QCoro::Task<Result<QList<Group>>> toGroupsTask(ComputeGroupsState state) {
    auto job = pelko::task::runInWorker(
        [state = std::move(state)]() mutable -> Result<QList<Group>> { return toGroups(std::move(state)); });
    co_return co_await job;
}
