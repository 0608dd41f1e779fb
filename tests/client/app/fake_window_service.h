/*
 * Stands in for the window service in memory, so a test can read back what was asked of the window
 * without opening one. Displays and the work area are fixed at construction and handed back by the
 * const queries. Sizes, position, resizability and close prevention land in public optionals,
 * where an empty one means the call was never made and a repeated call overwrites the last value.
 * Other setters are ignored, and the remaining queries return constants that no call changes.
 */
#pragma once

#include "platform/services/window_service.h"

#include <optional>

namespace pelko::testing {

// Records what the placement and the window's start asked of the window service.
class FakeWindowService final : public WindowService {
public:
    // With the defaults there are no displays and no work area, so code under test has to cope
    // with knowing neither.
    explicit FakeWindowService(QList<DisplayInfo> displays = {}, std::optional<QRectF> workArea = std::nullopt)
        : _displays(std::move(displays)), _workArea(workArea) {}

    QCoro::Task<> ready() override { co_return; }
    void setTitleBarHidden(bool) override {}
    void setMaximizable(bool) override {}
    // The flag is set even when the answer is nullopt, and it is mutable because this query is
    // const.
    [[nodiscard]] std::optional<QRectF> pointerWorkArea() const override {
        workAreaAsked = true;
        return _workArea;
    }
    [[nodiscard]] QList<DisplayInfo> displays() const override { return _displays; }
    void move(QPointF topLeft) override { moved = topLeft; }
    // Only the first size is kept; the other two are dropped. The coroutine ends without
    // suspending, so an awaiting caller carries on at once.
    QCoro::Task<> waitUntilReadyToShow(QSizeF size, QSizeF, QSizeF) override {
        readySize = size;
        co_return;
    }
    void setMinimumSize(QSizeF size) override { minimumSize = size; }
    void setMaximumSize(QSizeF size) override { maximumSize = size; }
    void setResizable(bool on) override { resizable = on; }
    void setPreventClose(bool on) override { preventClose = on; }
    void setOnCloseRequested(std::function<void()>) override {}
    void show() override {}
    void hide() override {}
    void focus() override {}
    void setSkipTaskbar(bool) override {}
    [[nodiscard]] bool isVisible() const override { return false; }
    [[nodiscard]] QPointF position() const override { return {}; }
    [[nodiscard]] QSizeF size() const override { return {}; }
    void minimize() override {}
    void maximize() override {}
    void unmaximize() override {}
    [[nodiscard]] bool isMaximized() const override { return false; }
    void setAlwaysOnTop(bool) override {}
    [[nodiscard]] bool isAlwaysOnTop() const override { return false; }
    void startDragging() override {}
    void addListener(WindowListener *) override {}
    void removeListener(WindowListener *) override {}
    // The callback runs inside this call, with no frame to wait for, so it must hold a callable:
    // calling an empty std::function throws.
    void afterNextFrame(std::function<void()> fn) override { fn(); }

    // Whether the placement asked where the pointer's display is (it does
    // for the size, and to centre the window).
    mutable bool workAreaAsked = false;
    std::optional<QSizeF> readySize;
    std::optional<QSizeF> minimumSize;
    std::optional<QSizeF> maximumSize;
    std::optional<bool> resizable;
    std::optional<bool> preventClose;
    std::optional<QPointF> moved;

private:
    QList<DisplayInfo> _displays;
    std::optional<QRectF> _workArea;
};

}  // namespace pelko::testing
