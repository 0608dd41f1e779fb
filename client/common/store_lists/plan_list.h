#pragma once

// The plans the store's plan tab shows, in server order, or why there are none.

#include "common/json.h"
#include "common/lifetime.h"
#include "common/panel/panel_api.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <vector>

class PlanList {
public:
    // `changed` runs after every change of what the tab shows.
    PlanList(PanelApi &api, std::function<void()> changed);
    ~PlanList();
    PlanList(const PlanList &) = delete;
    PlanList &operator=(const PlanList &) = delete;

    QCoro::Task<> fetch();

    [[nodiscard]] const std::vector<Json> &plans() const { return _plans; }
    [[nodiscard]] bool loading() const { return _loading; }
    // The server's own refusal as it said it, any other failure behind "Failed to load plans: ".
    [[nodiscard]] const QString &error() const { return _error; }

private:
    PanelApi &_api;
    std::function<void()> _changed;
    std::vector<Json> _plans;
    bool _loading = true;
    QString _error;
    Lifetime _lifetime;
};
