#pragma once

#include <QQmlParserStatus>
#include "common/lifetime.h"
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

class FileCache;

// The local file behind a web image: a cached copy at once when there is one,
// then a fresh download unless the copy is still valid. The address is read
// once, when the item is complete; later changes are not followed.
class ImageCacheLoader : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(ImageCacheLoader)
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    // file:// address of the local file, empty while none is known.
    Q_PROPERTY(QString file READ file NOTIFY fileChanged)
    Q_PROPERTY(bool isSvg READ isSvg NOTIFY urlChanged)

public:
    explicit ImageCacheLoader(QObject *parent = nullptr);
    ~ImageCacheLoader() override;

    [[nodiscard]] QString url() const { return _url; }
    void setUrl(const QString &url);
    [[nodiscard]] QString file() const { return _file; }
    [[nodiscard]] bool isSvg() const;

    // Tests use their own cache.
    void setCache(FileCache *cache) { _cache = cache; }

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void urlChanged();
    void fileChanged();

private:
    QCoro::Task<> getImageFromCache();
    void setFile(const QString &path);

    QString _url;
    QString _file;
    bool _started = false;
    FileCache *_cache = nullptr;
    // Shared with the running lookup, which must not touch a destroyed loader.
    Lifetime _lifetime;
};
