/*
 * Turns a web address into a local file address in up to two steps: a cached copy is published at
 * once, then a download replaces it when the copy has expired or none exists. Completion of the
 * item starts the lookup, and from then on the address is fixed. An exception on the way is logged
 * and leaves the last published file in place.
 */
#include "widgets/image_cache_loader.h"

#include "common/clock.h"
#include "common/common_print.h"
#include "common/string_ext.h"
#include "widgets/file_cache.h"

#include <QUrl>

ImageCacheLoader::ImageCacheLoader(QObject *parent) : QObject(parent) {}

ImageCacheLoader::~ImageCacheLoader() { _lifetime.end(); }

void ImageCacheLoader::setUrl(const QString &url) {
    if (_started || url == _url) return;
    _url = url;
    Q_EMIT urlChanged();
}

bool ImageCacheLoader::isSvg() const { return StringExtension::isSvg(_url); }

void ImageCacheLoader::setFile(const QString &path) {
    const QString address = QUrl::fromLocalFile(path).toString();
    if (address == _file) return;
    _file = address;
    Q_EMIT fileChanged();
}

void ImageCacheLoader::componentComplete() {
    if (_started) return;
    _started = true;
    if (_url.isEmpty()) return;
    getImageFromCache();
}

QCoro::Task<> ImageCacheLoader::getImageFromCache() {
    // Taken before the coroutine can suspend: after the await, members may be touched only if the
    // token says the loader still lives.
    const Lifetime::Token life = _lifetime.token();
    FileCache &cache = _cache ? *_cache : FileCache::instance();
    const QString url = _url;
    try {
        if (const auto cached = cache.fileFromCache(url)) {
            setFile(cached->path);
            if (cached->validUntil > Clock::instance().now()) co_return;
        }
        auto download = cache.downloadFile(url);
        const auto fresh = co_await download;
        // The view may have closed during the download.
        if (!life.ended() && fresh) setFile(fresh->path);
    } catch (const std::exception &e) {
        CommonPrint::instance().log(QStringLiteral("image cache: ") + QString::fromUtf8(e.what()), LogLevel::warning);
    }
}

#include "moc_image_cache_loader.cpp"
