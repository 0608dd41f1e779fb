#pragma once

// What the emergency recovery page asks of the gateway client: the two ways
// to replace its endpoint table, and the table's list version. The program's
// is GatewayRescueBackend.

#include "common/antiblock/gateway_parts.h"

#include <QString>

#include <qcoro/qcorotask.h>

class RescueBackend {
public:
    virtual ~RescueBackend() = default;
    // A pasted recovery code; true once its table is installed.
    virtual QCoro::Task<bool> importCode(QString code) = 0;
    // The bundles of the built-in sources; true once one was installed.
    virtual QCoro::Task<bool> autoRescue() = 0;
    [[nodiscard]] virtual QString listVersion() const = 0;
};

class GatewayRescueBackend final : public RescueBackend {
public:
    explicit GatewayRescueBackend(GatewayParts parts) : _parts(parts) {}
    QCoro::Task<bool> importCode(QString code) override;
    QCoro::Task<bool> autoRescue() override;
    [[nodiscard]] QString listVersion() const override;

private:
    GatewayParts _parts;
};
