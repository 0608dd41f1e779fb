/*
 * Joins the start-up error and its trace into one text and places that on the clipboard on
 * request.
 */
#include "pages/init_error_report.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace Qt::StringLiterals;

InitErrorReport::InitErrorReport(QString errorText, QString stackText, QObject *parent)
    : QObject(parent), _error(std::move(errorText)), _stack(std::move(stackText)) {}

// Static and fed by its arguments, so the text can be built without a report object.
QString InitErrorReport::details(const QString &error, const QString &stack) {
    return u"=== ERROR ===\n"_s + error + u"\n\n=== STACK TRACE ===\n"_s + stack;
}

void InitErrorReport::copyDetails() {
    if (QClipboard *clipboard = QGuiApplication::clipboard()) clipboard->setText(details(_error, _stack));
    Q_EMIT copied();
}
