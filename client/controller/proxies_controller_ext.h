#pragma once

// The proxy groups as the engine holds them, mirrored in the groups cell, and
// the user's choices remembered in the current profile's selection map. Every
// selection change runs on the controller's selection queue under a selection
// context taken when it was asked for, and reaches the profile only once the
// engine has confirmed it.

#include "manager/start/global_selection.h"
#include "models/core/delay.h"
#include "models/core/external_provider.h"
#include "models/profile/string_collections.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class AppController;

namespace ProxiesControllerExt {

inline constexpr int kGroupReadAttempts = 20;
inline constexpr std::chrono::milliseconds kGroupReadPause{500};
// Groups with at most this many members in all are freed on the thread that
// lets them go; larger ones in a worker.
inline constexpr qsizetype kMembersFreedInPlace = 1000;

// Reads the groups (up to 20 tries, 500 ms apart, until there is one) into
// the groups cell; an empty list after a failure. Never fails.
QCoro::Task<> updateGroups(AppController &c);
void updateGroupsDebounce(AppController &c);
QCoro::Task<GlobalSyncResult> refreshGroupsAndSyncGlobal(AppController &c);

// Keeps GLOBAL on the primary selector's node (queued).
QCoro::Task<GlobalSyncResult> syncGlobalSelection(AppController &c);
// The same, once more after re-reading the groups when the first skipped for
// want of groups or target.
QCoro::Task<GlobalSyncResult> syncGlobalSelectionEnsured(AppController &c);

// Writes the pair into the current profile unless it already holds it.
void updateCurrentSelectedMap(AppController &c, const QString &group, const QString &node);

// One group, confirmed by the engine, then remembered in the profile.
QCoro::Task<bool> changeProxy(AppController &c, QString group, QString node);
// The group and GLOBAL together, or nothing when GLOBAL cannot follow.
QCoro::Task<bool> changeProxyUnified(AppController &c, QString group, QString node,
                                     std::function<bool()> isCurrent = {}, bool keepConnections = false);
// The engine only; the profile is not touched.
QCoro::Task<bool> changeProxyCoreOnly(AppController &c, QString group, QString node,
                                      std::function<bool()> isCurrent = {});
// Both share one debounce key. Plain changes gather per group and each group's
// last choice is sent when 600 ms pass without another; a unified change
// replaces whatever was waiting.
void changeProxyDebounce(AppController &c, QString group, QString node);
void changeProxyUnifiedDebounce(AppController &c, QString group, QString node);

void clearLockedNode(AppController &c, const std::optional<QString> &staleNode = std::nullopt);
void reconcileLockedNode(AppController &c);
void clearAutoGroupPin(AppController &c);

void setDelay(AppController &c, const Delay &delay);
QCoro::Task<> updateProviders(AppController &c);
// Empty on success, else the engine's message.
QCoro::Task<QString> updateProvider(AppController &c, ExternalProvider provider);
void setProvider(AppController &c, const std::optional<ExternalProvider> &provider);

void updateCurrentGroupName(AppController &c, const QString &name);
void updateCurrentUnfoldSet(AppController &c, const OrderedStringSet &unfoldSet);
void addSortNum(AppController &c);

}  // namespace ProxiesControllerExt
