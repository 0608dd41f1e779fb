/*
 * Works out which addresses an installer is fetched from and what its file is called. The given
 * address always comes first; the mirror's is added only when it would be a different, usable
 * place for the same path, and each doubt along the way leaves the first address alone.
 */
#include "common/update/update_sources.h"

#include "common/network_overrides.h"

#include <QUrl>

using namespace Qt::StringLiterals;

UpdateMirror UpdateMirror::current() {
    UpdateMirror mirror = builtIn();
    // A refused file stops the start before anything is dialled.
    if (const Result<NetworkOverrides> &overrides = NetworkOverrides::current())
        if (const auto base = overrides->text("updateMirrorBase")) mirror.base = *base;
    return mirror;
}

bool isFetchableScheme(const QString &scheme) {
    const QString s = scheme.toLower();
    return s == u"http"_s || s == u"https"_s;
}

QStringList downloadCandidates(const QString &url, const UpdateMirror &mirror) {
    const QString address = url.trimmed();
    if (address.isEmpty()) return {};
    const QUrl primary(address, QUrl::StrictMode);
    const QUrl base(mirror.base.trimmed(), QUrl::StrictMode);
    if (mirror.base.trimmed().isEmpty() || !primary.isValid() || !base.isValid() ||
        !isFetchableScheme(primary.scheme()))
        return {address};
    const QString host = primary.host().toLower();
    const QString mirrorHost = base.host().toLower();
    const QString path = primary.path();
    // A mirror on the same host adds no second source, and a bare root path names no file to look
    // for there.
    if (host.isEmpty() || mirrorHost.isEmpty() || host == mirrorHost || path.isEmpty() || path == u"/"_s)
        return {address};
    // The test for an empty domain matters, since every string ends with the empty one.
    if (mirrorHost.endsWith(mirror.providerDomain.toLower()) && !mirror.providerDomain.isEmpty() &&
        path.toLower().endsWith(u".apk"_s))
        return {address};
    QUrl alternate = base;
    // Scheme, host and port stay the mirror's, while the path replaces its own: /v2/app.exe?t=1 is
    // asked for as /v2/app.exe.
    alternate.setPath(path);
    alternate.setQuery(QString());
    alternate.setFragment(QString());
    const QString second = alternate.toString();
    if (second == address) return {address};
    return {address, second};
}

QString installerFileName(const QString &url) {
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    if (!parsed.isValid()) return QString::fromLatin1(kDefaultInstallerName);
    const QString segment = parsed.path().section(u'/', -1);
    QString name;
    // Other characters are dropped, not replaced: "My Setup(1).exe" becomes "MySetup1.exe".
    for (const QChar c : segment)
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' ||
            c == u'_' || c == u'-')
            name.append(c);
    if (name.isEmpty() || name == u"."_s || name == u".."_s) return QString::fromLatin1(kDefaultInstallerName);
    return name;
}
