#pragma once

// The payment page for QML: one checked-out order followed until the panel
// reports it complete, with what its web view may load and open. The page
// owns the model; closing it in any way answers whoever opened it, once.

#include "common/clock.h"
#include "common/lifetime.h"
#include "common/panel/panel_api.h"
#include "common/store_purchase/payment_watch.h"
#include "common/store_purchase/purchase_screen.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class PageAnswer;

class PaymentPageModel : public QObject, private PaymentWatchHost {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made for a checked-out order")
    Q_PROPERTY(QString tradeNo READ tradeNo CONSTANT)
    Q_PROPERTY(QString paymentUrl READ paymentUrl CONSTANT)
    Q_PROPERTY(bool canOpenInBrowser READ canOpenInBrowser CONSTANT)
    Q_PROPERTY(QString walletAppliedText READ walletAppliedText CONSTANT)
    Q_PROPERTY(QString walletAtCheckoutText READ walletAtCheckoutText CONSTANT)
    Q_PROPERTY(bool awaited READ awaited NOTIFY changed)
    Q_PROPERTY(bool showsPaymentTabs READ showsPaymentTabs NOTIFY changed)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY changed)
    Q_PROPERTY(QString amountBand READ amountBand NOTIFY changed)
    Q_PROPERTY(QString buttonLabel READ buttonLabel NOTIFY changed)
    Q_PROPERTY(bool checking READ checking NOTIFY changed)
    Q_PROPERTY(bool polling READ polling NOTIFY changed)

public:
    PaymentPageModel(PaymentHandOff handOff, OrderCheck check, Clock &clock, QObject *parent = nullptr);
    ~PaymentPageModel() override;

    // Hands a new page to `present` (which pushes it; the page then owns it)
    // and waits until it closes: true once the order is complete, false from
    // Back, none when closed another way. No time limit: the user pays at
    // their own pace, and closing the page always answers.
    static QCoro::Task<std::optional<bool>> show(PanelApi &api, Clock &clock, PaymentHandOff handOff,
                                                 std::function<void(PaymentPageModel *)> present);

    [[nodiscard]] QString tradeNo() const { return _watch.order().tradeNo; }
    [[nodiscard]] QString paymentUrl() const { return _watch.order().paymentUrl; }
    [[nodiscard]] bool canOpenInBrowser() const;
    [[nodiscard]] QString walletAppliedText() const { return _watch.order().walletAppliedText.value_or(QString()); }
    [[nodiscard]] QString walletAtCheckoutText() const {
        return _watch.order().walletAtCheckoutText.value_or(QString());
    }
    [[nodiscard]] bool awaited() const { return _watch.awaited(); }
    [[nodiscard]] bool showsPaymentTabs() const { return _watch.showsPaymentTabs(); }
    [[nodiscard]] QString statusMessage() const { return _watch.statusMessage(); }
    [[nodiscard]] QString amountBand() const { return _watch.amountBand(); }
    [[nodiscard]] QString buttonLabel() const { return _watch.buttonLabel(); }
    [[nodiscard]] bool checking() const { return _watch.checking(); }
    [[nodiscard]] bool polling() const { return _watch.polling(); }

    // The page is shown: polling starts. Then its first frame.
    Q_INVOKABLE void open();
    Q_INVOKABLE void firstFrame();
    Q_INVOKABLE void checkByHand();
    // The window was minimised or hidden, or came back.
    Q_INVOKABLE void setPaused(bool paused);
    // The payment site's address changed.
    Q_INVOKABLE void pageChanged(const QString &url);
    // Whether the web view may move its main frame (a pop-up included) there.
    Q_INVOKABLE bool mayLoad(const QString &url) const;
    // Hands the payment address to the system browser when it is a safe https address.
    Q_INVOKABLE void openInBrowser();
    // A line of the payment view's own log, "[Pay] " before it.
    Q_INVOKABLE void log(const QString &line) const;
    // How the page closed.
    enum CloseResult { ClosedOtherwise = -1, ClosedByBack = 0, ClosedComplete = 1 };
    Q_ENUM(CloseResult)
    Q_INVOKABLE void close(int result);

Q_SIGNALS:
    void changed();
    void message(const QString &text);
    // The order is complete: the page closes itself with true.
    void completed();
    void closed(int result);

private:
    void paymentChanged() override { Q_EMIT changed(); }
    void showMessage(const QString &text) override { Q_EMIT message(text); }
    void paymentCompleted() override;

    PaymentWatch _watch;
    bool _closed = false;
    Lifetime _lifetime;
};
