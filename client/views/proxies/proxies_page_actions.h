#pragma once

// What the proxies page changes through the program, and the controller's
// side of it: the open group, a node chosen in a group, the groups unfolded
// in the list, the choice read back, and a notice over the page.

#include <QString>

class AppController;

class ProxiesPageActions {
public:
    virtual ~ProxiesPageActions() = default;
    // The profile's current group becomes `group`.
    virtual void openGroup(const QString &group) = 0;
    // `node` becomes the choice of `group`: stored now, sent to the engine
    // debounced.
    virtual void choose(const QString &group, const QString &node) = 0;
    // The node chosen in `group` now; "" for none.
    [[nodiscard]] virtual QString chosen(const QString &group) const = 0;
    // The list layout: `group` unfolds when folded, folds when unfolded (in
    // the current profile; nothing without one).
    virtual void toggleFold(const QString &group) = 0;
    virtual void notify(const QString &text) = 0;
};

class ControllerProxiesPageActions final : public ProxiesPageActions {
public:
    explicit ControllerProxiesPageActions(AppController &c) : _c(c) {}

    void openGroup(const QString &group) override;
    void choose(const QString &group, const QString &node) override;
    [[nodiscard]] QString chosen(const QString &group) const override;
    void toggleFold(const QString &group) override;
    void notify(const QString &text) override;

private:
    AppController &_c;
};
