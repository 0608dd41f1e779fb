#pragma once

// The items of one kind (headers or rows of cards) of the list layout that
// lie in or near the view. The list places each at its computed offset in a
// plain flickable, so no view estimates a position from the items it has
// seen: a jump far down lands exactly, and only the items in reach exist.
// A scroll step adds and removes items at the ends of the window.

#include "views/proxies/proxy_list_model.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class ProxyListWindow : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ProxyListModel *source READ source WRITE setSource NOTIFY sourceChanged)
    // "header" or "cards".
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY kindChanged)

public:
    explicit ProxyListWindow(QObject *parent = nullptr);

    [[nodiscard]] ProxyListModel *source() const { return _source; }
    void setSource(ProxyListModel *source);
    [[nodiscard]] QString kind() const { return _kind; }
    void setKind(const QString &kind);
    // The part of the content in reach: from `top`, `height` tall.
    Q_INVOKABLE void setViewport(double top, double height);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void sourceChanged();
    void kindChanged();

private:
    void reindex();
    void place();
    [[nodiscard]] std::pair<qsizetype, qsizetype> rangeFor(double top, double bottom) const;

    QPointer<ProxyListModel> _source;
    QString _kind = QStringLiteral("header");
    QList<int> _rows;  // the source's items of this kind, in order
    double _top = 0;
    double _height = 0;
    qsizetype _first = 0;  // the window: _rows[_first, _last)
    qsizetype _last = 0;
};
