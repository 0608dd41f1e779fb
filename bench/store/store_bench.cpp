// The store's hot paths on the UI thread: a 200-plan /plans answer decoded
// and turned into what the plan cards show must stay under 5 ms; one tick of
// the payment page's status watch (an answer already there) under 1 ms.
#include "common/json.h"
#include "common/store_catalog/plan_description.h"
#include "common/store_catalog/store_format.h"
#include "common/store_catalog/store_periods.h"
#include "common/store_catalog/store_plans.h"
#include "common/store_purchase/payment_watch.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

namespace {

// The text of a /plans shop result of `count` plans, localised names and HTML descriptions.
std::string plansAnswer(int count) {
    Json plans = Json::array();
    for (int i = 0; i < count; ++i) {
        plans.push_back({{"id", i},
                         {"name", "Plan " + std::to_string(i)},
                         {"name_i18n", {{"zh_CN", "套餐 " + std::to_string(i)}, {"en", "Plan"}}},
                         {"content", "<p>Fast &amp; safe <b>unlimited</b> devices</p><ul><li>24/7 support</li>"
                                     "<li>&lt;50 ms&gt; latency</li></ul>"},
                         {"transfer_enable", 100 + i},
                         {"month_price", 990 + i},
                         {"quarter_price", nullptr},
                         {"year_price", 9900 + i},
                         {"onetime_price", 19900}});
    }
    return Json{{"data", plans}}.dump();
}

struct Card {
    QString title;
    QString traffic;
    QString summary;
    std::vector<std::pair<QString, QString>> periods;
};

void BM_DecodePlansAndBuildCards(benchmark::State &state) {
    const std::string text = plansAnswer(int(state.range(0)));
    for (auto _ : state) {
        const auto map = pelko::json::parse(text);
        const auto plans = readStorePlans(*map.value);
        std::vector<Card> cards;
        cards.reserve(plans.value().size());
        for (const Json &plan : plans.value()) {
            Card card{localizedPlanText(plan, "name", QStringLiteral("zh_CN")),
                      formatPlanTraffic(&plan["transfer_enable"]),
                      planSummaryText(localizedPlanText(plan, "content", QStringLiteral("zh_CN"))),
                      {}};
            for (const QString &period : availablePeriods(plan))
                card.periods.emplace_back(periodLabel(period), formatStorePrice(plan[period.toStdString()]));
            cards.push_back(std::move(card));
        }
        benchmark::DoNotOptimize(cards);
    }
}
BENCHMARK(BM_DecodePlansAndBuildCards)->Arg(200)->Unit(benchmark::kMillisecond);

struct QuietHost final : PaymentWatchHost {
    void paymentChanged() override {}
    void showMessage(const QString &) override {}
    void paymentCompleted() override {}
};

QCoro::Task<GwOutcome<Json>> pendingAnswer(QString) {
    co_return Json{{"data", {{"status", 0}, {"payment_state", "pending"}}}};
}

void BM_PaymentWatchTick(benchmark::State &state) {
    QuietHost host;
    PaymentWatch watch({QStringLiteral("T1"),
                        QStringLiteral("https://pay.test/o/T1"),
                        QStringLiteral("pending"),
                        QStringLiteral("USD 19.99"),
                        {},
                        {}},
                       pendingAnswer, Clock::instance(), host);
    for (auto _ : state) {
        // What the poll's timer runs: a silent check, answered at once.
        QCoro::waitFor(watch.pageChanged(QStringLiteral("https://pay.test/order/T1")));
        benchmark::DoNotOptimize(watch.state());
    }
}
BENCHMARK(BM_PaymentWatchTick)->Unit(benchmark::kMicrosecond);

}  // namespace
