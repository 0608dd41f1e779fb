/*
 * Serves the share page: the link is computed once from the site, while the message and the
 * Telegram address are built at each read from the link and the current texts, so a language
 * change only has to be signalled. Saving the QR image runs as a detached coroutine that encodes
 * the picture in memory, writes it to a scratch file and passes that file to the picker.
 */
#include "views/share/share_model.h"

#include "common/common_print.h"
#include "common/detached_task.h"
#include "common/file_ext.h"
#include "controller/file_picker.h"
#include "l10n/app_localizations.h"
#include "views/dashboard/frame/dashboard_frame_model.h"
#include "views/share/share_links.h"
#include "views/shared/qr_code.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>

#include <exception>
#include <stdexcept>

using namespace Qt::StringLiterals;

// _deps is declared before _link, so the site is read from the filled member and not from the
// parameter already moved from.
ShareModel::ShareModel(Deps deps, QObject *parent)
    : QObject(parent), _deps(std::move(deps)), _link(share_links::invitationLink(_deps.site)),
      _texts(std::make_unique<AppLocalizations>()) {
    connect(_texts.get(), &AppLocalizations::languageChanged, this, &ShareModel::textsChanged);
}

ShareModel::~ShareModel() = default;

QString ShareModel::message() const { return _texts->shareMsgTemplate(_link); }

QString ShareModel::telegramUrl() const {
    return share_links::telegramShareUrl(telegramShareBase(), _link, _texts->shareSubtitle());
}

void ShareModel::copy(const QString &text) {
    if (QClipboard *clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

bool ShareModel::openLink(const QString &link) { return openInBrowser(link); }

void ShareModel::saveQr() { runDetached(saveQrImage()); }

QCoro::Task<> ShareModel::saveQrImage() {
    // Taken while the model still exists: it may be gone by the time the picker returns, and the
    // token in the coroutine's own frame can still tell.
    const Lifetime::Token life = _lifetime.token();
    try {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        qr_code::panelImage(_link, 3).save(&buffer, "PNG");
        if (png.isEmpty()) co_return;
        // The picker copies from a scratch file and deletes it in every case.
        const Result<QString> written = co_await FileExt::writeScratchAsync(png);
        if (!written.ok()) throw std::runtime_error(written.error().toStdString());
        const std::optional<QString> saved = co_await _deps.picker.saveFileWithPath(u"PelkoVPN-QR.png"_s, *written);
        // Without a path there is nothing to announce, and after the model has ended _deps and
        // _texts must not be touched.
        if (!saved || life.ended()) co_return;
        if (_deps.notify) _deps.notify(_texts->qrSaved());
    } catch (const std::exception &e) {
        const QString failure = QString::fromUtf8(e.what());
        CommonPrint::instance().log(u"[Share] save QR code failed: "_s + failure, LogLevel::warning);
        // A dialog that could not open, or a place that could not be written:
        // the user asked for the picture and is told why there is none.
        if (!life.ended() && _deps.notify) _deps.notify(failure);
    }
}

#include "moc_share_model.cpp"
