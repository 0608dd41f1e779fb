/*
 * Waits for a new guest's nodes to become usable and reports the outcome. run() repeats passes
 * until the deadline: it collects node names from the groups, probes the first few side by side
 * and stops at the first pass with an answer. probeNode() records each delay for the node list and
 * throws when there was none. The provisioning cell is up for the whole run, and the outcome cell
 * gets true, false or, if the view is down, nothing.
 */
#include "application/boot/guest_warm_up.h"

#include "application/boot/boot_roles.h"
#include "application/boot/boot_texts.h"
#include "common/caught.h"
#include "common/clock.h"
#include "common/common_print.h"
#include "common/future_ext.h"
#include "controller/app_controller.h"
#include "controller/proxies_controller_ext.h"
#include "core/core_controller.h"
#include "providers/state_container.h"
#include "state/global_state.h"

#include <stdexcept>
#include <vector>

using namespace Qt::StringLiterals;

GuestWarmUp::GuestWarmUp(AppController &controller, GlobalState &global, BootScreen &screen, QString url,
                         DelayTest delayTest, Limits limits, const bool &viewUp)
    : _controller(controller), _global(global), _screen(screen), _url(std::move(url)), _delayTest(std::move(delayTest)),
      _limits(limits), _viewUp(viewUp) {
    // The default test captures the controller's pointer and not this, so a call does not reach
    // back into the GuestWarmUp object.
    if (!_delayTest) {
        AppController *c = &_controller;
        _delayTest = [c](QString url, QString node) { return c->core().getDelay(std::move(url), std::move(node)); };
    }
}

QString GuestWarmUp::text(const QString &en, const QString &ja, const QString &ru, const QString &zh) const {
    return bootLocaleText(_screen.localeName(), en, ja, ru, zh);
}

QCoro::Task<> GuestWarmUp::probeNode(QString node) {
    // The result for a node that does not answer, prepared in advance: it stands when the time
    // limit passes as well as when the test throws.
    Delay delay{node, _url, -1, std::nullopt, std::nullopt};
    try {
        QCoro::Task<Delay> bounded =
            FutureExt::withTimeout<Delay>(_delayTest(_url, node), _limits.probe, [delay] { return delay; });
        delay = co_await std::move(bounded);
    } catch (...) {
        logCaught(u"guest warmup probe"_s, LogLevel::info);
    }
    // Recorded before the verdict, so that failed probes show in the node list too.
    ProxiesControllerExt::setDelay(_controller, delay);
    // A missing, zero or negative value is no answer: 120 returns normally, while 0 and -1 go on
    // to the throw.
    if (delay.value && *delay.value > 0) co_return;
    throw std::runtime_error("no answer");
}

QCoro::Task<> GuestWarmUp::run() {
    const Lifetime::Token alive = _lifetime.token();
    const auto log = [](const QString &line) { CommonPrint::instance().log(line); };
    StateContainer &c = _controller.ref();
    c.app.guestProvisioningProvider.set(true);
    // Clears the outcome of an earlier run, so that it is not taken for this one's.
    c.app.guestProvisionOutcomeProvider.set(std::nullopt);
    try {
        // Measured on the monotonic clock, so a change of the system time does not move the
        // deadline.
        const auto deadline = Clock::instance().monotonic() + _limits.deadline;
        bool announced = false;
        bool ready = false;
        // Checked between passes only. With the default limits, a pass begun at second 9 may probe
        // for 6 seconds and end around second 15.
        while (!alive.ended() && _viewUp && Clock::instance().monotonic() < deadline) {
            QStringList names;
            const auto groups = c.app.groupsProvider.value();
            for (const Group &g : groups ? *groups : QList<Group>()) {
                // Nodes are taken from selector groups other than GLOBAL. Members that are
                // themselves groups are skipped, and a node found in several selectors is listed
                // once.
                if (g.type != GroupType::Selector || g.name == u"GLOBAL"_s) continue;
                for (const Proxy &p : g.all)
                    if (p.type != u"URLTest"_s && p.type != u"Selector"_s && p.type != u"Fallback"_s &&
                        !names.contains(p.name))
                        names.push_back(p.name);
            }
            // The groups may not have arrived yet; this wait counts against the deadline as well.
            if (names.isEmpty()) {
                co_await sleepFor(_limits.noGroups);
                continue;
            }
            // The notice appears once per run, at the first pass that has nodes, however many
            // passes follow.
            if (!announced) {
                announced = true;
                log(u"guest warmup: probing "_s + QString::number(names.size()) + u" nodes, waiting for sync…"_s);
                _screen.notify(text(u"Setting up your private line…"_s, u"専用回線を準備しています…"_s,
                                    u"Настраиваем вашу линию…"_s, u"正在为你开通专属线路，请稍候…"_s));
            }
            int succeeded = 0;
            std::vector<QCoro::Task<bool>> probes;
            // A QCoro task starts running when it is created, so the probes overlap and a pass
            // lasts about as long as its slowest one: at most some 6 seconds for five nodes, not
            // 30.
            for (const QString &name : names.mid(0, 5)) {
                // Captures nothing and takes its data as parameters, which are kept in the
                // coroutine's frame; the closure itself is gone at the end of each turn of the
                // loop.
                auto one = [](GuestWarmUp *self, QString node) -> QCoro::Task<bool> {
                    try {
                        co_await self->probeNode(node);
                        co_return true;
                    } catch (...) {
                        logCaught(u"guest warmup: node probe"_s, LogLevel::info);
                        co_return false;
                    }
                };
                probes.push_back(one(this, name));
            }
            // All probes are awaited even after one has succeeded, so that none is still using
            // this object when the pass ends.
            for (auto &probe : probes) {
                const bool ok = co_await std::move(probe);
                if (ok) ++succeeded;
            }
            if (alive.ended()) co_return;
            if (succeeded > 0) {
                ready = true;
                log(u"guest warmup: nodes ready"_s);
                // The view may have gone down during the probes; then the run ends without outcome
                // or notice.
                if (_viewUp) {
                    c.app.guestProvisionOutcomeProvider.set(true);
                    _global.showNotifier(text(u"Your line is ready"_s, u"回線の準備が完了しました"_s, u"Линия готова"_s,
                                              u"专属线路已就绪"_s));
                }
                break;
            }
            co_await sleepFor(_limits.nextPass);
        }
        // Reached after the deadline and also when the view went down; in the second case only the
        // log line is written.
        if (!ready && !alive.ended()) {
            log(u"guest warmup: no ready node within 10s (slow sync/node error?), show hint and lift limit for manual retry"_s);
            if (_viewUp) {
                c.app.guestProvisionOutcomeProvider.set(false);
                _global.showNotifier(
                    text(u"Setup is slow — tap refresh in the node list or check your network"_s,
                         u"回線の準備が遅いです。ノード一覧の更新を押すかネットワークをご確認ください"_s,
                         u"Настройка идёт медленно — нажмите обновить в списке узлов или проверьте сеть"_s,
                         u"线路开通较慢，请点节点区刷新按钮重试或检查网络"_s));
            }
        }
    } catch (...) {
        logCaught(u"guest warmup exception"_s, LogLevel::info);
    }
    // Comes last, after success, slowness or an exception, so that the cell does not stay up while
    // the view is there.
    if (!alive.ended() && _viewUp) c.app.guestProvisioningProvider.set(false);
}
