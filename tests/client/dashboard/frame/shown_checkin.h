#pragma once

// A check-in card to show on the dashboard: signed in, the feature on,
// today's reward still to claim; a claim fails.

#include "views/checkin/checkin_backend.h"

#include <QString>

class ShownCheckin final : public CheckinBackend {
public:
    [[nodiscard]] bool hasAccount() const override { return true; }
    QCoro::Task<std::optional<Json>> remoteConfig() override {
        co_return std::optional<Json>(std::in_place, Json{{"checkin_enabled", true}});
    }
    QCoro::Task<std::optional<Json>> status() override {
        co_return std::optional<Json>(
            std::in_place,
            Json{{"enabled", true}, {"checked_in_today", false}, {"streak", 3}, {"next_reward_bytes", 100LL << 20}});
    }
    QCoro::Task<std::optional<GwResult>> claim() override { co_return std::nullopt; }
    [[nodiscard]] QString newFlowId() override { return QStringLiteral("00000000000000000000000000000001"); }
    QCoro::Task<> report(ReportStep) override { co_return; }
    void flushReports() override {}
};
