/*
 * Offers the usage figures to QML as read-only properties that share one changed signal. Nothing
 * derived is stored: the flags, ratio and texts are computed from _usage when read, so they cannot
 * drift apart from each other. Until load() is called there are no figures.
 */
#pragma once

// The "Data details" page of one opening: the gateway's usage figures (used,
// total and remaining, upload and download, expiry and the time of the
// figures), loaded when the page opens and on every refresh. A failed load
// drops the figures shown before.

#include "common/json.h"
#include "common/lifetime.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class AccountBackend;
class AppLocalizations;

class TrafficDetailModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the account services")
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(bool hasUsage READ hasUsage NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(bool unlimited READ unlimited NOTIFY changed)
    Q_PROPERTY(bool warning READ warning NOTIFY changed)
    Q_PROPERTY(double ratio READ ratio NOTIFY changed)
    Q_PROPERTY(QString headerText READ headerText NOTIFY changed)
    Q_PROPERTY(QString ratioText READ ratioText NOTIFY changed)
    Q_PROPERTY(QString usedText READ usedText NOTIFY changed)
    Q_PROPERTY(QString remainingText READ remainingText NOTIFY changed)
    Q_PROPERTY(QString uploadText READ uploadText NOTIFY changed)
    Q_PROPERTY(QString downloadText READ downloadText NOTIFY changed)
    Q_PROPERTY(QString expireText READ expireText NOTIFY changed)
    Q_PROPERTY(QString updatedText READ updatedText NOTIFY changed)

public:
    explicit TrafficDetailModel(AccountBackend &backend, QObject *parent = nullptr);
    // Defined in the source file because AppLocalizations is only forward-declared here, and
    // unique_ptr needs the full type to delete it.
    ~TrafficDetailModel() override;

    [[nodiscard]] bool loading() const { return _loading; }
    [[nodiscard]] bool failed() const { return _failed; }
    [[nodiscard]] bool hasUsage() const { return _usage.has_value(); }
    // Every figure 0: the page says there are no records yet.
    [[nodiscard]] bool empty() const;
    // True as well while no usage is loaded, since total() is 0 then; check hasUsage() before
    // taking it as a statement about the plan.
    [[nodiscard]] bool unlimited() const { return total() < 1; }
    // The limit itself belongs to the warning: a ratio of exactly 0.8 already sets it.
    [[nodiscard]] bool warning() const { return ratio() >= 0.8; }
    [[nodiscard]] double ratio() const;
    [[nodiscard]] QString headerText() const;
    [[nodiscard]] QString ratioText() const;
    [[nodiscard]] QString usedText() const;
    [[nodiscard]] QString remainingText() const;
    [[nodiscard]] QString uploadText() const;
    [[nodiscard]] QString downloadText() const;
    [[nodiscard]] QString expireText() const;
    [[nodiscard]] QString updatedText() const;

    Q_INVOKABLE void load();
    // The awaitable form of load(), for callers that need to know when the new state is in place.
    QCoro::Task<> loadNow();

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] qint64 upload() const;
    [[nodiscard]] qint64 download() const;
    [[nodiscard]] qint64 used() const;
    [[nodiscard]] qint64 total() const;
    [[nodiscard]] qint64 remaining() const;

    // Borrowed, so the backend has to outlive the model.
    AccountBackend &_backend;
    std::unique_ptr<AppLocalizations> _texts;
    // Starts true, so a page bound before its first load() shows loading rather than an empty
    // result.
    bool _loading = true;
    bool _failed = false;
    // Set only from a successful load. When a load ends, failed is exactly the absence of this
    // value.
    std::optional<Json> _usage;
    // Its tokens tell a resumed loadNow() that the model is gone.
    Lifetime _lifetime;
};
