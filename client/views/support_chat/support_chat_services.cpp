/*
 * Gives the chat page its address, the check on what it may load, the hand-over to the browser and
 * a prefixed log; the address rules themselves are in support_chat_address.
 */
#include "views/support_chat/support_chat_services.h"

#include "common/common_print.h"
#include "views/support_chat/support_chat_address.h"

#include <QDesktopServices>

using namespace Qt::StringLiterals;

SupportChatServices::SupportChatServices(QObject *parent) : SupportChatServices(configuredSupportChatUrl(), parent) {}

SupportChatServices::SupportChatServices(QUrl chatUrl, QObject *parent)
    : QObject(parent), _chatUrl(std::move(chatUrl)) {}

bool SupportChatServices::mayLoad(const QString &url) const { return mayLoadInChatView(QUrl(url)); }

void SupportChatServices::openExternally() const {
    // Stricter than mayLoad: an http address on the loopback may load in the view but is refused
    // here.
    if (!mayOpenChatInBrowser(_chatUrl)) {
        log(u"open external browser failed: not a safe https address"_s);
        return;
    }
    // A true result only means that the system accepted the request.
    if (!QDesktopServices::openUrl(_chatUrl)) log(u"open external browser failed: no browser took the address"_s);
}

void SupportChatServices::log(const QString &line) const { CommonPrint::instance().log(u"[Crisp] "_s + line); }
