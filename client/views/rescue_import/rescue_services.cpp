/*
 * Builds a fresh, parentless recovery model for each opening of the page, handing it the shared
 * backend and a copy of the clipboard reader.
 */
#include "views/rescue_import/rescue_services.h"

#include "views/rescue_import/rescue_import_model.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJSEngine>

#include <memory>

RescueServices::RescueServices(RescueBackend &backend, std::function<QString()> clipboardText, QObject *parent)
    : QObject(parent), _backend(backend), _clipboardText(std::move(clipboardText)) {
    // An empty std::function would throw when called, so a reader of the system clipboard stands
    // in; where there is no clipboard it gives empty text.
    if (!_clipboardText)
        _clipboardText = [] {
            const QClipboard *clipboard = QGuiApplication::clipboard();
            return clipboard ? clipboard->text() : QString();
        };
}

RescueServices::~RescueServices() = default;

RescueImportModel *RescueServices::createPage() {
    auto *page = std::make_unique<RescueImportModel>(_backend, _clipboardText).release();
    // The page destroys it when it closes; the engine may collect it too.
    QJSEngine::setObjectOwnership(page, QJSEngine::JavaScriptOwnership);
    return page;
}
