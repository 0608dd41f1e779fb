#include "support/quick_heard.h"

#include "support/quick_view.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QFont>
#include <QQuickWindow>
#include <QTextDocumentFragment>

namespace pelko::testing::quick {

namespace {

// Qt Quick makes an item's `Accessible` object a child of the item.
const QObject *accessibleOf(const QQuickItem *item) {
    for (const QObject *child : item->children())
        if (child->inherits("QQuickAccessibleAttached")) return child;
    return nullptr;
}

bool heard(const QQuickItem *item) {
    const QObject *accessible = accessibleOf(item);
    return accessible != nullptr && !accessible->property("ignored").toBool();
}

QString simplified(const QString &text) {
    // Readers take the separators as spaces; bidirectional marks are not heard.
    QString out = text;
    out.remove(QChar(0x200F)).remove(QChar(0x200E)).remove(QChar(0x2068)).remove(QChar(0x2069));
    out.replace(QChar(0x2028), u' ').replace(QChar(0x00A0), u' ');
    // Glyphs of the icon font set in a label beside its words are pictures.
    out.removeIf([](QChar c) { return c.category() == QChar::Other_PrivateUse; });
    return out.simplified();
}

// What a reader says for the item: the `Accessible` object's words, and the
// interface's, which a control fills from its own text.
QString heardWords(const QQuickItem *item) {
    const QObject *accessible = accessibleOf(item);
    QString words = accessible->property("name").toString() + u' ' + accessible->property("description").toString();
    if (QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(const_cast<QQuickItem *>(item)))
        words += u' ' + iface->text(QAccessible::Name) + u' ' + iface->text(QAccessible::Description);
    return simplified(words);
}

bool shown(const QQuickItem *item) { return item->isVisible() && !qFuzzyIsNull(item->opacity()); }

// Heard items below `item` (through items that are not) drawn over `point`
// of the scene: a row's control laid over its texts speaks for them.
void heardOver(const QQuickItem *item, QPointF point, QList<const QQuickItem *> &out) {
    for (const QQuickItem *child : item->childItems()) {
        if (!shown(child)) continue;
        if (heard(child) && child->mapRectToScene(child->boundingRect()).contains(point)) out.append(child);
        heardOver(child, point, out);
    }
}

// Whether a reader hears `text` of `item`: from the item, from its nearest
// heard ancestor, or from a heard control under that ancestor drawn where
// the text is. `where` names what was asked, for a failure.
bool isHeard(const QQuickItem *item, const QString &text, QString &where) {
    const QQuickItem *at = item;
    while (at != nullptr && !heard(at)) at = at->parentItem();
    QList<const QQuickItem *> asked;
    if (at != nullptr) asked.append(at);
    const QQuickItem *scope = at != nullptr ? at : item->window() ? item->window()->contentItem() : nullptr;
    if (scope != nullptr) heardOver(scope, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)), asked);
    // A label beside the control it names, both in one row: the control
    // speaks its words.
    if (const QQuickItem *row = item->parentItem())
        for (const QQuickItem *sibling : row->childItems())
            if (sibling != item && shown(sibling) && heard(sibling) && !asked.contains(sibling)) asked.append(sibling);
    for (const QQuickItem *candidate : asked) {
        const QString words = heardWords(candidate);
        if (words.contains(text)) return true;
        where += QStringLiteral(" %1 \"%2\"").arg(itemName(*candidate), words);
    }
    if (asked.isEmpty()) where = QStringLiteral(" nothing");
    return false;
}

void collect(const QQuickItem *item, QStringList &out) {
    if (!shown(item)) return;
    if (item->inherits("QQuickText")) {
        const QString family = item->property("font").value<QFont>().family();
        QString text = item->property("text").toString();
        // Markup is read as the words it draws, unless the text shows it as
        // written (a device named "<b>Phone</b>" by its owner).
        const bool plain = item->property("textFormat").toInt() == 0;  // Text.PlainText
        if (!plain && text.contains(u'<')) text = QTextDocumentFragment::fromHtml(text).toPlainText();
        text = simplified(text);
        QString where;
        if (!text.isEmpty() && !family.startsWith(u"Material Icons") && !isHeard(item, text, where))
            out.append(QStringLiteral("%1 \"%2\" (heard there:%3)").arg(itemName(*item), text, where));
    }
    for (const QQuickItem *child : item->childItems()) collect(child, out);
}

}  // namespace

QStringList unheardTexts(const QQuickItem &root) {
    QStringList out;
    collect(&root, out);
    return out;
}

}  // namespace pelko::testing::quick
