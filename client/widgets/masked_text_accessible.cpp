#include "widgets/masked_text_accessible.h"

#include "widgets/forwarding_accessible.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QObject>
#include <QPointer>
#include <QVariant>

namespace {

// QQuickTextInput's echo modes: Normal, NoEcho, Password, PasswordEchoOnEdit.
constexpr int kNormalEcho = 0;

bool hides(const QObject *field) { return field != nullptr && field->property("echoMode").toInt() != kNormalEcho; }

// Qt Quick's interface for the field, answering for it except where its text
// would show: there the field's shown text (its mask characters, or nothing)
// stands in. The field may switch between hiding and showing at any time
// (the eye button), so each answer looks again.
class MaskedTextInput final : public ForwardingAccessible, public QAccessibleTextInterface {
public:
    explicit MaskedTextInput(QAccessibleInterface *inner) : ForwardingAccessible(inner), _field(inner->object()) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value && hides(_field)) return shown();
        return ForwardingAccessible::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = ForwardingAccessible::state();
        if (hides(_field)) s.passwordEdit = true;
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return inner().textInterface() ? static_cast<QAccessibleTextInterface *>(this) : nullptr;
        return ForwardingAccessible::interface_cast(type);
    }

    // The text interface: positions and selections are the field's own, the
    // characters those of the shown text.
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override {
        innerText()->selection(selectionIndex, startOffset, endOffset);
    }
    int selectionCount() const override { return innerText()->selectionCount(); }
    void addSelection(int startOffset, int endOffset) override { innerText()->addSelection(startOffset, endOffset); }
    void removeSelection(int selectionIndex) override { innerText()->removeSelection(selectionIndex); }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        innerText()->setSelection(selectionIndex, startOffset, endOffset);
    }
    int cursorPosition() const override { return innerText()->cursorPosition(); }
    void setCursorPosition(int position) override { innerText()->setCursorPosition(position); }
    QString text(int startOffset, int endOffset) const override {
        if (!hides(_field)) return innerText()->text(startOffset, endOffset);
        const QString all = shown();
        const int start = qBound(0, startOffset, int(all.size()));
        const int end = endOffset < 0 ? int(all.size()) : qBound(start, endOffset, int(all.size()));
        return all.mid(start, end - start);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                             int *endOffset) const override {
        if (!hides(_field)) return innerText()->textBeforeOffset(offset, boundaryType, startOffset, endOffset);
        return QAccessibleTextInterface::textBeforeOffset(offset, boundaryType, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                            int *endOffset) const override {
        if (!hides(_field)) return innerText()->textAfterOffset(offset, boundaryType, startOffset, endOffset);
        return QAccessibleTextInterface::textAfterOffset(offset, boundaryType, startOffset, endOffset);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                         int *endOffset) const override {
        if (!hides(_field)) return innerText()->textAtOffset(offset, boundaryType, startOffset, endOffset);
        return QAccessibleTextInterface::textAtOffset(offset, boundaryType, startOffset, endOffset);
    }
    int characterCount() const override { return hides(_field) ? int(shown().size()) : innerText()->characterCount(); }
    QRect characterRect(int offset) const override { return innerText()->characterRect(offset); }
    int offsetAtPoint(const QPoint &point) const override { return innerText()->offsetAtPoint(point); }
    void scrollToSubstring(int startIndex, int endIndex) override {
        innerText()->scrollToSubstring(startIndex, endIndex);
    }
    QString attributes(int offset, int *startOffset, int *endOffset) const override {
        return innerText()->attributes(offset, startOffset, endOffset);
    }

private:
    [[nodiscard]] QAccessibleTextInterface *innerText() const { return inner().textInterface(); }
    // What the screen shows: the mask characters, or nothing.
    [[nodiscard]] QString shown() const { return _field ? _field->property("displayText").toString() : QString(); }

    QPointer<QObject> _field;
};

bool g_asking = false;

QAccessibleInterface *maskedFactory(const QString &, QObject *object) {
    if (g_asking || object == nullptr || !object->inherits("QQuickTextInput")) return nullptr;
    QAccessibleInterface *inner = askOtherFactories(g_asking, object);
    // Wrapped even while it shows its text: the field may hide it later.
    if (inner == nullptr) return nullptr;
    return new MaskedTextInput(inner);
}

}  // namespace

void MaskedTextAccessible::install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(&maskedFactory);
}
