#pragma once

// The store's lists' paging for QML (ShopListPages.page(rows, page)).

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class ShopListPages : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    // One page of a list of `rowCount` rows: page (clamped), pages, first,
    // last, showsPager, hasPrevious, hasNext.
    Q_INVOKABLE static QVariantMap page(int rowCount, int page);
};
