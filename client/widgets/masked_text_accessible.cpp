#include "widgets/masked_text_accessible.h"

#include "widgets/quick_accessible_tree.h"
#include "widgets/text_segments.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QVariant>

namespace {

namespace tree = QuickAccessibleTree;

// QQuickTextInput's echo modes: Normal, NoEcho, Password, PasswordEchoOnEdit.
constexpr int kNormalEcho = 0;

// A text field's interface built here from the field's public side: what the
// screen shows (displayText: the typed text, its mask characters, or
// nothing), the cursor and the selection within it. Qt Quick's own interface
// reads the field's `text` whatever it shows, and any interface it makes is
// kept where every reader on the bus reaches it by number, so none is made
// for a text field at all. The field may hide and show its text at any time
// (the eye button), so each answer looks again.
class TextFieldAccessible final : public QAccessibleObject,
                                  public QAccessibleTextInterface,
                                  public QAccessibleActionInterface {
public:
    explicit TextFieldAccessible(QQuickItem *field) : QAccessibleObject(field), _field(field) {}

    bool isValid() const override { return !_field.isNull(); }
    QWindow *window() const override { return _field ? _field->window() : nullptr; }
    QAccessibleInterface *parent() const override { return tree::parent(_field); }
    int childCount() const override { return int(tree::children(_field).size()); }
    QAccessibleInterface *child(int index) const override {
        const QList<QQuickItem *> items = tree::children(_field);
        return index >= 0 && index < items.size() ? QAccessible::queryAccessibleInterface(items[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override {
        if (child == nullptr) return -1;
        return int(tree::children(_field).indexOf(qobject_cast<QQuickItem *>(child->object())));
    }
    QRect rect() const override { return tree::screenRect(_field); }
    QAccessible::Role role() const override {
        const int set = tree::attached(_field, "role").toInt();
        return set != QAccessible::NoRole ? QAccessible::Role(set) : QAccessible::EditableText;
    }
    QAccessible::State state() const override {
        QAccessible::State s = tree::state(_field);
        if (_field && _field->property("readOnly").toBool()) s.readOnly = true;
        if (hides()) s.passwordEdit = true;
        return s;
    }
    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name:
            return tree::attached(_field, "name").toString();
        case QAccessible::Description:
            return tree::attached(_field, "description").toString();
        case QAccessible::Value:
            return shown();
        default:
            return {};
        }
    }
    // The bus's cut, delete, insert and paste arrive as a new value: taken
    // only while the field shows what it holds (while it hides, the value
    // the bus edits is the dots, and writing them back would replace the
    // typed text).
    void setText(QAccessible::Text t, const QString &value) override {
        if (t != QAccessible::Value || !_field || hides() || _field->property("readOnly").toBool()) return;
        _field->setProperty("text", value);
    }
    void *interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }

    // The actions: moving the keyboard here, as Qt Quick offers it.
    QStringList actionNames() const override {
        if (!state().focusable) return {};
        return {QAccessibleActionInterface::setFocusAction()};
    }
    void doAction(const QString &name) override {
        if (_field && name == QAccessibleActionInterface::setFocusAction()) _field->forceActiveFocus();
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    // The text: offsets count the shown characters; where the field shows
    // nothing, there are none, and no cursor or selection tells the length.
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override {
        *startOffset = 0;
        *endOffset = 0;
        if (selectionIndex != 0 || selectionCount() == 0) return;
        *startOffset = clamped("selectionStart");
        *endOffset = clamped("selectionEnd");
    }
    int selectionCount() const override { return clamped("selectionStart") < clamped("selectionEnd") ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { select(startOffset, endOffset); }
    void removeSelection(int selectionIndex) override {
        if (selectionIndex == 0 && _field) QMetaObject::invokeMethod(_field, "deselect");
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        if (selectionIndex == 0) select(startOffset, endOffset);
    }
    int cursorPosition() const override { return clamped("cursorPosition"); }
    void setCursorPosition(int position) override {
        if (_field) _field->setProperty("cursorPosition", qBound(0, position, characterCount()));
    }
    QString text(int startOffset, int endOffset) const override {
        const QString all = shown();
        const int start = qBound(0, startOffset, int(all.size()));
        const int end = endOffset < 0 ? int(all.size()) : qBound(start, endOffset, int(all.size()));
        return all.mid(start, end - start);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType kind, int *startOffset,
                             int *endOffset) const override {
        return answer(TextSegments::before(pieces(kind), offset), startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType kind, int *startOffset,
                            int *endOffset) const override {
        return answer(TextSegments::after(pieces(kind), offset), startOffset, endOffset);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType kind, int *startOffset,
                         int *endOffset) const override {
        return answer(TextSegments::at(pieces(kind), offset), startOffset, endOffset);
    }
    int characterCount() const override { return int(shown().size()); }
    QRect characterRect(int offset) const override {
        if (!_field || _field->window() == nullptr || offset < 0 || offset >= characterCount()) return {};
        QRectF local;
        QMetaObject::invokeMethod(_field, "positionToRectangle", Q_RETURN_ARG(QRectF, local), Q_ARG(int, offset));
        const QRectF scene = _field->mapRectToScene(local);
        return QRect(_field->window()->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
    }
    int offsetAtPoint(const QPoint &point) const override {
        if (!_field || _field->window() == nullptr || characterCount() == 0) return -1;
        const QPointF local = _field->mapFromScene(_field->window()->mapFromGlobal(point));
        int position = -1;
        QMetaObject::invokeMethod(_field, "positionAt", Q_RETURN_ARG(int, position), Q_ARG(qreal, local.x()),
                                  Q_ARG(qreal, local.y()));
        return position < 0 ? -1 : qMin(position, characterCount());
    }
    void scrollToSubstring(int startIndex, int) override {
        if (_field && characterCount() > 0)
            QMetaObject::invokeMethod(_field, "ensureVisible", Q_ARG(int, qBound(0, startIndex, characterCount())));
    }
    QString attributes(int offset, int *startOffset, int *endOffset) const override {
        *startOffset = offset;
        *endOffset = offset;
        return {};
    }

private:
    [[nodiscard]] bool hides() const { return _field && _field->property("echoMode").toInt() != kNormalEcho; }
    // What the screen shows: the text, its mask characters, or nothing.
    [[nodiscard]] QString shown() const { return _field ? _field->property("displayText").toString() : QString(); }
    [[nodiscard]] int clamped(const char *property) const {
        return _field ? qBound(0, _field->property(property).toInt(), characterCount()) : 0;
    }
    [[nodiscard]] QList<int> pieces(QAccessible::TextBoundaryType kind) const {
        return TextSegments::boundaries(shown(), kind, hides());
    }
    QString answer(TextSegments::Segment piece, int *startOffset, int *endOffset) const {
        *startOffset = piece.start;
        *endOffset = piece.end;
        return piece.start < 0 ? QString() : text(piece.start, piece.end);
    }
    void select(int startOffset, int endOffset) {
        const int count = characterCount();
        if (_field && count > 0)
            QMetaObject::invokeMethod(_field, "select", Q_ARG(int, qBound(0, startOffset, count)),
                                      Q_ARG(int, qBound(0, endOffset, count)));
    }

    QPointer<QQuickItem> _field;
};

// Every text field, whether or not it hides now (it may hide later), and
// whatever the order the factories went in: this one answers for the
// field's most derived class, Qt Quick's only once the walk up the classes
// reaches QQuickItem.
QAccessibleInterface *textFieldFactory(const QString &, QObject *object) {
    if (object == nullptr || !object->inherits("QQuickTextInput")) return nullptr;
    return new TextFieldAccessible(static_cast<QQuickItem *>(object));
}

}  // namespace

void MaskedTextAccessible::install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(&textFieldFactory);
}
