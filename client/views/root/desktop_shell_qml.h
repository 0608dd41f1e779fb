#pragma once

// The desktop shell's objects, and the start's font warm-up, as the views see
// them. The start makes them and hands them to the root view; QML only reads
// them.

#include "manager/shell/desktop_shell.h"
#include "manager/shell/hotkey_manager.h"
#include "manager/shell/desktop_messages.h"
#include "platform/desktop/linux/font_warm_up.h"
#include "widgets/status_manager.h"
#include "views/header/window_header_state.h"
#include "views/links/link_prompts.h"
#include "views/sidebar/sidebar_state.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

struct DesktopShellQml {
    Q_GADGET
    QML_FOREIGN(DesktopShell)
    QML_NAMED_ELEMENT(DesktopShell)
    QML_UNCREATABLE("made at start-up")
};

struct HotKeyManagerQml {
    Q_GADGET
    QML_FOREIGN(HotKeyManager)
    QML_NAMED_ELEMENT(HotKeyManager)
    QML_UNCREATABLE("made by the shell")
};

struct DesktopMessagesQml {
    Q_GADGET
    QML_FOREIGN(DesktopMessages)
    QML_NAMED_ELEMENT(DesktopMessages)
    QML_UNCREATABLE("made at start-up")
};

struct WindowHeaderStateQml {
    Q_GADGET
    QML_FOREIGN(WindowHeaderState)
    QML_NAMED_ELEMENT(WindowHeaderState)
    QML_UNCREATABLE("made by the shell")
};

struct SidebarStateQml {
    Q_GADGET
    QML_FOREIGN(SidebarState)
    QML_NAMED_ELEMENT(SidebarState)
    QML_UNCREATABLE("made by the shell")
};

struct LinkPromptsQml {
    Q_GADGET
    QML_FOREIGN(LinkPrompts)
    QML_NAMED_ELEMENT(LinkPrompts)
    QML_UNCREATABLE("made by the shell")
};

struct FontWarmUpQml {
    Q_GADGET
    QML_FOREIGN(FontWarmUp)
    QML_NAMED_ELEMENT(FontWarmUp)
    QML_UNCREATABLE("made at start-up")
};
