/*
 * Splits the settings document over eleven cells and joins it again in a twelfth. The constructor
 * fills the cells from one document, then binds the joined cell to the other eleven, so a change
 * of one setting rebuilds the whole document. apply() goes the other way and spreads a document
 * over the cells inside one update group.
 */
#include "providers/config/config_cells.h"

ConfigCells::ConfigCells(const Config &initial)
    : appSettingProvider(initial.appSettingProps), davSettingProvider(initial.davProps),
      networkSettingProvider(initial.networkProps), vpnSettingProvider(initial.vpnProps),
      themeSettingProvider(initial.themeProps), proxiesStyleSettingProvider(initial.proxiesStyleProps),
      windowSettingProvider(initial.windowProps), currentProfileIdProvider(initial.currentProfileId),
      overrideDnsProvider(initial.overrideDns),
      hotKeyActionsProvider(makeShared<QList<HotKeyAction>>(initial.hotKeyActions)),
      patchClashConfigProvider(initial.patchClashConfig), configProvider(initial) {
    // Each value() read here makes the binding depend on that cell, so a new settings field has to
    // be read here as well as set in apply(). A set() on configProvider would drop the binding.
    configProvider.bindTo([this] {
        Config c;
        c.currentProfileId = currentProfileIdProvider.value();
        c.overrideDns = overrideDnsProvider.value();
        c.hotKeyActions = *hotKeyActionsProvider.value();
        c.appSettingProps = appSettingProvider.value();
        c.davProps = davSettingProvider.value();
        c.networkProps = networkSettingProvider.value();
        c.vpnProps = vpnSettingProvider.value();
        c.themeProps = themeSettingProvider.value();
        c.proxiesStyleProps = proxiesStyleSettingProvider.value();
        c.windowProps = windowSettingProvider.value();
        c.patchClashConfig = patchClashConfigProvider.value();
        return c;
    });
}

void ConfigCells::apply(const Config &config) {
    // One group: the derived document is rebuilt once, not eleven times.
    Qt::beginPropertyUpdateGroup();
    appSettingProvider.set(config.appSettingProps);
    davSettingProvider.set(config.davProps);
    networkSettingProvider.set(config.networkProps);
    vpnSettingProvider.set(config.vpnProps);
    themeSettingProvider.set(config.themeProps);
    proxiesStyleSettingProvider.set(config.proxiesStyleProps);
    windowSettingProvider.set(config.windowProps);
    currentProfileIdProvider.set(config.currentProfileId);
    overrideDnsProvider.set(config.overrideDns);
    // This cell compares by pointer and makeShared gives a new one, so without this check an equal
    // list would count as a change.
    if (*hotKeyActionsProvider.value() != config.hotKeyActions)
        hotKeyActionsProvider.set(makeShared<QList<HotKeyAction>>(config.hotKeyActions));
    patchClashConfigProvider.set(config.patchClashConfig);
    Qt::endPropertyUpdateGroup();
}
