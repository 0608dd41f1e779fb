// Global hotkeys: which bindings are registered, that a burst of changes ends
// with the last list's grabs, failures kept for the hotkey page, the key
// labels, and real grabs on a virtual X display pressed through XTEST.

#include "common/desktop_hooks/keyboard.h"
#include "desktop_fakes.h"
#include "l10n/app_localizations.h"
#include "widgets/status_manager.h"
#include "shell_fixture.h"
#include "manager/shell/hotkey_manager.h"
#include "platform/desktop/linux/x11_keycodes.h"
#include "platform/desktop/linux/xcb_hotkey_service.h"
#include "support/child_process.h"
#include "support/task_await.h"
#include "app/container_fixture.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <filesystem>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kKeyK = 0x0007000E;
constexpr qint64 kKeyP = 0x00070013;
constexpr qint64 kF5 = 0x0007003E;

HotKeyAction binding(HotAction action, std::optional<qint64> key, EnumSet<KeyboardModifier> modifiers) {
    HotKeyAction b;
    b.action = action;
    b.key = key;
    b.modifiers = std::move(modifiers);
    return b;
}

void setBindings(StateContainer &c, QList<HotKeyAction> list) {
    c.config.hotKeyActionsProvider.set(makeShared<QList<HotKeyAction>>(std::move(list)));
}

// What the fake service holds, one "key:modifiers" text per hotkey.
QStringList held(const fakes::HotkeyService &service) {
    QStringList out;
    for (const auto &h : service.held) {
        QStringList mods;
        for (KeyboardModifier m : h.hotKey.modifiers) mods.push_back(pelko::enumName(m));
        out.push_back(QString::number(h.hotKey.key, 16) + u':' + mods.join(u'+'));
    }
    return out;
}

struct ManagerFixture {
    ContainerFixture f;
    fakes::HotkeyService service;
    QList<HotAction> actions;
    std::unique_ptr<HotKeyManager> manager;

    ~ManagerFixture() {
        // The manager lets its grabs go as it goes: the service answers that later.
        manager.reset();
        spinUntil([this] { return service.pending == 0; });
    }
    void make() {
        manager = std::make_unique<HotKeyManager>(
            HotKeyManager::Deps{f.c(), service, [this](HotAction a) { actions.push_back(a); }});
    }
    bool idle() {
        return spinUntil([&] { return !manager->busy(); });
    }
};

TEST(HotKeyManager, RegistersBindingsWithAKeyAndAModifier) {
    using M = KeyboardModifier;
    ManagerFixture t;
    setBindings(t.f.c(), {
                             binding(HotAction::start, kKeyK, {M::control, M::alt}),
                             binding(HotAction::view, std::nullopt, {M::control}),  // no key
                             binding(HotAction::mode, kKeyP, {}),                   // no modifier
                             binding(HotAction::proxy, kF5, {M::shift}),
                             binding(HotAction::tun, kF5, {M::shift}),  // the same combination again
                         });
    t.make();
    ASSERT_TRUE(t.idle());
    EXPECT_EQ(held(t.service), (QStringList{u"7000e:alt+control"_s, u"7003e:shift"_s, u"7003e:shift"_s}));
    QSet<QString> ids;
    for (const auto &h : t.service.held) ids.insert(h.hotKey.identifier);
    EXPECT_EQ(ids.size(), 3);

    t.service.press(kKeyK);
    t.service.press(kF5);
    EXPECT_EQ(t.actions, (QList<HotAction>{HotAction::start, HotAction::proxy, HotAction::tun}));
}

TEST(HotKeyManager, ABurstOfChangesEndsWithTheLastListsGrabs) {
    using M = KeyboardModifier;
    ManagerFixture t;
    t.make();
    ASSERT_TRUE(t.idle());
    EXPECT_TRUE(t.service.held.isEmpty());  // a fresh installation holds no hotkey
    const int before = t.service.unregisterCalls;

    setBindings(t.f.c(), {binding(HotAction::start, kKeyK, {M::control})});
    drainEvents();  // the first change starts its run
    setBindings(t.f.c(), {binding(HotAction::view, kKeyP, {M::alt})});
    drainEvents();
    setBindings(t.f.c(), {binding(HotAction::mode, kF5, {M::meta}), binding(HotAction::tun, kKeyK, {M::shift})});
    drainEvents();
    ASSERT_TRUE(t.idle());
    EXPECT_EQ(held(t.service), (QStringList{u"7003e:meta"_s, u"7000e:shift"_s}));
    // The run under way finished, the middle list was overtaken: two runs.
    EXPECT_EQ(t.service.unregisterCalls - before, 2);

    // An equal list again (a new list object) touches nothing.
    setBindings(t.f.c(), {binding(HotAction::mode, kF5, {M::meta}), binding(HotAction::tun, kKeyK, {M::shift})});
    drainEvents();
    ASSERT_TRUE(t.idle());
    EXPECT_EQ(t.service.unregisterCalls - before, 2);
}

TEST(HotKeyManager, AFailedBindingIsKeptForThePageAndTheOthersStillWork) {
    using M = KeyboardModifier;
    ManagerFixture t;
    t.service.refuseKey = kKeyP;
    setBindings(t.f.c(), {binding(HotAction::view, kKeyP, {M::alt}), binding(HotAction::start, kKeyK, {M::alt})});
    t.make();
    ASSERT_TRUE(t.idle());
    EXPECT_EQ(held(t.service), (QStringList{u"7000e:alt"_s}));
    EXPECT_EQ(t.manager->errors(), (QStringList{u"view: the combination is held by another program"_s}));
    setBindings(t.f.c(), {binding(HotAction::start, kKeyK, {M::alt})});
    drainEvents();
    ASSERT_TRUE(t.idle());
    EXPECT_TRUE(t.manager->errors().isEmpty());
}

// Through the shell as the program attaches it: a binding the desktop
// refuses is told to the user once, and not again while it stays refused.
TEST(HotKeyManager, ARefusedBindingIsToldToTheUser) {
    using M = KeyboardModifier;
    ContainerFixture f;
    ShellFixture shell(f.c());
    shell.hotkeyService->refuseKey = kKeyP;
    setBindings(f.c(), {binding(HotAction::view, kKeyP, {M::alt}), binding(HotAction::start, kKeyK, {M::alt})});
    QStringList notices;
    QObject::connect(shell.shell->status(), &StatusManagerState::currentChanged, [&] {
        const QString text = shell.shell->status()->currentText();
        if (!text.isEmpty() && (notices.isEmpty() || notices.last() != text)) notices << text;
    });
    fakes::ShellController controller;
    shell.shell->attach(controller, [](const QList<ConnectivityKind> &) {});
    const QString told = AppLocalizations().hotkeyNotRegistered(u"view: the combination is held by another program"_s);
    ASSERT_TRUE(spinUntil([&] { return !notices.isEmpty(); }));
    EXPECT_EQ(notices, QStringList{told});
    EXPECT_EQ(held(*shell.hotkeyService), (QStringList{u"7000e:alt"_s}));

    // Another change that leaves the same binding refused tells nothing new.
    setBindings(f.c(), {binding(HotAction::view, kKeyP, {M::alt}), binding(HotAction::start, kKeyK, {M::control})});
    ASSERT_TRUE(spinUntil([&] { return held(*shell.hotkeyService) == QStringList{u"7000e:control"_s}; }));
    drainEvents();
    EXPECT_EQ(notices, QStringList{told});
    shell.shell->detach();
}

// While the hotkey recorder is open nothing is held; a change made meanwhile
// is not grabbed then, and resuming grabs the list stored by then.
TEST(HotKeyManager, SuspendedItHoldsNothingAndResumesWithTheStoredList) {
    using M = KeyboardModifier;
    ManagerFixture t;
    setBindings(t.f.c(), {binding(HotAction::start, kKeyK, {M::control})});
    t.make();
    ASSERT_TRUE(t.idle());
    EXPECT_EQ(held(t.service), (QStringList{u"7000e:control"_s}));

    t.manager->setSuspended(true);
    ASSERT_TRUE(spinUntil([&] { return t.service.held.isEmpty() && !t.manager->busy(); }));
    setBindings(t.f.c(), {binding(HotAction::view, kKeyP, {M::alt})});
    drainEvents();
    ASSERT_TRUE(t.idle());
    EXPECT_TRUE(t.service.held.isEmpty());

    t.manager->setSuspended(false);
    drainEvents();
    ASSERT_TRUE(t.idle());
    EXPECT_EQ(held(t.service), (QStringList{u"70013:alt"_s}));
}

TEST(KeyLabels, TheTableAndItsKeys) {
    using KeyboardKeyExt::label;
    EXPECT_EQ(KeyboardKeyExt::knownKeys().size(), 83);
    const std::pair<qint64, QString> rows[] = {
        {0x00070004, u"A"_s},        {0x0007001D, u"Z"_s},           {0x0007001E, u"1"_s},
        {0x00070027, u"0"_s},        {0x00070028, u"ENTER"_s},       {0x0007002C, u"SPACE"_s},
        {0x00070031, u"\\"_s},       {0x00070034, u"\""_s},          {0x00070035, u"`"_s},
        {0x00070039, u"CAPSLOCK"_s}, {0x00070045, u"F12"_s},         {0x0007004B, u"PAGEUP"_s},
        {0x0007004F, u"\u2192"_s},   {0x00070052, u"\u2191"_s},      {0x000700E4, u"CTRL"_s},
        {0x000700E7, u"WIN"_s},      {KeyboardKeyExt::kFn, u"FN"_s}, {0x00070032, u"Unknown"_s},
        {0x00070068, u"Unknown"_s},
    };
    for (const auto &[key, text] : rows) EXPECT_EQ(label(key), text) << std::hex << key;
    // Every key but Fn has an X key; A is the evdev key 30 plus 8.
    for (const qint64 key : KeyboardKeyExt::knownKeys())
        EXPECT_EQ(X11Keycodes::fromUsage(key).has_value(), key != KeyboardKeyExt::kFn) << std::hex << key;
    EXPECT_EQ(X11Keycodes::fromUsage(0x00070004), quint8(38));
}

TEST(XcbHotkeyService, WithoutAnXDisplayEveryRegistrationSaysWhy) {
    struct Row {
        XcbHotkeyService::Environment env;
        const char *says;
    };
    const Row rows[] = {
        {{u""_s, false}, "DISPLAY is empty"},
        {{u":0"_s, true}, "Wayland session"},
        {{u":987"_s, false}, ":987 cannot be reached"},
    };
    for (const Row &row : rows) {
        XcbHotkeyService service(row.env);
        auto registering = service.registerHotKey({u"id"_s, kKeyK, {KeyboardModifier::control}}, [] {});
        const auto result = awaitTask(registering);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().kind, HotkeyError::Kind::unavailable);
        EXPECT_TRUE(result.error().message.contains(QString::fromUtf8(row.says)))
            << result.error().message.toStdString();
    }
}

// A virtual X display of its own, and a client that presses keys on it.
class VirtualDisplay {
public:
    VirtualDisplay() {
        const std::filesystem::path xvfb = "/usr/bin/Xvfb";
        if (!std::filesystem::exists(xvfb)) return;
        if (!_server.start(xvfb, {"-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp"})) return;
        if (!_server.waitForStdout("\n", std::chrono::seconds(10))) return;
        _name = u':' + QString::fromStdString(_server.stdoutText()).trimmed();
        _presser = xcb_connect(_name.toLocal8Bit().constData(), nullptr);
    }
    ~VirtualDisplay() {
        if (_presser) xcb_disconnect(_presser);
    }
    [[nodiscard]] bool ready() const { return _presser && xcb_connection_has_error(_presser) == 0; }
    [[nodiscard]] const QString &name() const { return _name; }

    // Presses the keys in order and lets them go in reverse.
    void chord(const QList<quint8> &keycodes) {
        for (const quint8 k : keycodes)
            xcb_test_fake_input(_presser, XCB_KEY_PRESS, k, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        for (auto it = keycodes.crbegin(); it != keycodes.crend(); ++it)
            xcb_test_fake_input(_presser, XCB_KEY_RELEASE, *it, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        // Once the server has handled them.
        std::free(xcb_get_input_focus_reply(_presser, xcb_get_input_focus(_presser), nullptr));
    }

private:
    pelko::testing::ChildProcess _server;
    QString _name;
    xcb_connection_t *_presser = nullptr;
};

constexpr quint8 kControl = 29 + 8;
constexpr quint8 kAlt = 56 + 8;
constexpr quint8 kCapsLock = 58 + 8;
constexpr quint8 kNumLock = 69 + 8;
constexpr quint8 kK = 37 + 8;

TEST(XcbHotkeyService, ARealGrabFiresOncePerPressWhateverTheLocks) {
    VirtualDisplay display;
    if (!display.ready()) GTEST_SKIP() << "no virtual X display";
    XcbHotkeyService service({display.name(), false});
    int fired = 0;
    auto registering =
        service.registerHotKey({u"id"_s, kKeyK, {KeyboardModifier::control, KeyboardModifier::alt}}, [&] { ++fired; });
    const auto result = awaitTask(registering);
    ASSERT_TRUE(result.ok()) << result.error().message.toStdString();

    display.chord({kControl, kAlt, kK});
    ASSERT_TRUE(spinUntil([&] { return fired >= 1; }, std::chrono::seconds(5)));
    display.chord({kK});            // without its modifiers: not ours
    display.chord({kControl, kK});  // one modifier short
    display.chord({kCapsLock});     // Caps Lock on
    display.chord({kNumLock});      // Num Lock on
    display.chord({kControl, kAlt, kK});
    ASSERT_TRUE(spinUntil([&] { return fired >= 2; }, std::chrono::seconds(5)));
    spinFor(std::chrono::milliseconds(100));  // no further press is on its way
    EXPECT_EQ(fired, 2);

    auto releasing = service.unregisterAll();
    ASSERT_TRUE(fakes::finish(releasing));
    EXPECT_TRUE(service.grabs().isEmpty());
    display.chord({kControl, kAlt, kK});
    spinFor(std::chrono::milliseconds(200));
    EXPECT_EQ(fired, 2);
}

// On a real display: a suspended manager lets the combination through to the
// window instead of firing it; resumed, it fires again.
TEST(XcbHotkeyService, ASuspendedManagerLetsTheCombinationThrough) {
    VirtualDisplay display;
    if (!display.ready()) GTEST_SKIP() << "no virtual X display";
    ContainerFixture f;
    XcbHotkeyService service({display.name(), false});
    int fired = 0;
    setBindings(f.c(), {binding(HotAction::start, kKeyK, {KeyboardModifier::control, KeyboardModifier::alt})});
    auto manager = std::make_unique<HotKeyManager>(HotKeyManager::Deps{f.c(), service, [&](HotAction) { ++fired; }});
    ASSERT_TRUE(spinUntil([&] { return !manager->busy() && !service.grabs().isEmpty(); }));
    display.chord({kControl, kAlt, kK});
    ASSERT_TRUE(spinUntil([&] { return fired == 1; }, std::chrono::seconds(5)));

    manager->setSuspended(true);
    ASSERT_TRUE(spinUntil([&] { return !manager->busy() && service.grabs().isEmpty(); }));
    display.chord({kControl, kAlt, kK});
    spinFor(std::chrono::milliseconds(200));
    EXPECT_EQ(fired, 1);

    manager->setSuspended(false);
    ASSERT_TRUE(spinUntil([&] { return !manager->busy() && !service.grabs().isEmpty(); }));
    display.chord({kControl, kAlt, kK});
    EXPECT_TRUE(spinUntil([&] { return fired == 2; }, std::chrono::seconds(5)));
    manager.reset();
    spinFor(std::chrono::milliseconds(100));  // the release the manager started as it went
}

TEST(XcbHotkeyService, TheFnModifierCannotBeGrabbed) {
    VirtualDisplay display;
    if (!display.ready()) GTEST_SKIP() << "no virtual X display";
    XcbHotkeyService service({display.name(), false});
    auto registering = service.registerHotKey({u"id"_s, kKeyK, {KeyboardModifier::fn}}, [] {});
    const auto result = awaitTask(registering);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, HotkeyError::Kind::unknownKey);
}

}  // namespace
