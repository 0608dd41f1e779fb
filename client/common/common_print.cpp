/*
 * Sends each log message to the console, the day's file and the log screen's list. log redacts the
 * text, writes the file under the mutex, then hands the entry to deliver, which moves it to the UI
 * thread and either buffers it or passes it to the attached target. initFile has to run before
 * anything reaches the file; until then, and after a file error, the console and the list still
 * get their lines. The private file helpers expect the mutex to be held by their caller.
 */
#include "common/common_print.h"

#include "common/app_path.h"
#include "common/clock.h"
#include "common/redact.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QThread>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

QString two(int n) { return n > 9 ? QString::number(n) : u"0"_s + QString::number(n); }

void console(const QString &text) {
    const QByteArray line = text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    // Flushed per line, so output shows up at once even when stdout is a pipe or a file.
    std::fflush(stdout);
}

}  // namespace

QString logFileTime(const QDateTime &t) { return t.toLocalTime().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s); }

CommonPrint &CommonPrint::instance() {
    static CommonPrint print;
    return print;
}

CommonPrint::~CommonPrint() = default;

void CommonPrint::log(const QString &message, LogLevel level) {
    const QString text = u"[APP] "_s + Redact::urlsIn(message);
    console(text);
    {
        // The scope ends before deliver, which locks the same non-recursive mutex and would
        // otherwise deadlock.
        QMutexLocker lock(&_mutex);
        if (!message.contains(u"[CORE]"_s)) writeFile(text);
    }
    Log entry = Log::app(text);
    entry.logLevel = level;
    deliver(entry);
}

void CommonPrint::deliver(const Log &entry) {
    // The list belongs to the UI thread; a line logged from a worker is handed over.
    if (QCoreApplication *app = QCoreApplication::instance(); app && QThread::currentThread() != app->thread()) {
        // The lambda copies the entry, because the caller's reference may be gone by the time the
        // UI thread's event loop runs it.
        QMetaObject::invokeMethod(
            app, [this, entry] { deliver(entry); }, Qt::QueuedConnection);
        return;
    }
    std::optional<LogListTarget> target;
    QList<Log> buffered;
    {
        QMutexLocker lock(&_mutex);
        if (!_target) {
            _buffer.push_back(entry);
            // Drops the oldest entry, so the buffer keeps the latest bufferLimit ones.
            if (_buffer.size() > bufferLimit) _buffer.removeFirst();
            return;
        }
        // Target and buffer are taken out under the lock and used after it is released, so a
        // callback that logs again does not block on the mutex. The exchange also ensures that a
        // buffered entry is handed over once.
        target = _target;
        buffered = std::exchange(_buffer, {});
    }
    // Older entries go first to keep the list in order.
    for (const Log &old : buffered)
        if (target->appendDirect) target->appendDirect(old);
    if (target->addLog) target->addLog(entry);
}

// Only stores the target. Buffered entries reach it together with the next entry that is
// delivered.
void CommonPrint::attach(LogListTarget target) {
    QMutexLocker lock(&_mutex);
    _target = std::move(target);
}

void CommonPrint::detach() {
    QMutexLocker lock(&_mutex);
    _target.reset();
}

std::optional<QString> CommonPrint::filePath() const {
    QMutexLocker lock(&_mutex);
    return _filePath;
}

qsizetype CommonPrint::bufferedCount() const {
    QMutexLocker lock(&_mutex);
    return _buffer.size();
}

void CommonPrint::writeFile(const QString &text) {
    const QString line = logFileTime(Clock::instance().now()) + u' ' + text;
    if (_sink) writeRaw(line);
    // Counted even without a sink; the extra 1 stands for the newline.
    _writtenLength += line.size() + 1;
    rotateIfNeeded();
}

bool CommonPrint::writeRaw(const QString &line) {
    // Each line is handed to the system at once, so a crash loses nothing logged.
    const QByteArray bytes = line.toUtf8() + '\n';
    // A short write and a failed flush both end file logging. errorString returns its own QString,
    // so the text survives the sink being destroyed in fail.
    if (_sink->write(bytes) != bytes.size() || !_sink->flush()) {
        fail(_sink->errorString());
        return false;
    }
    return true;
}

// Writes to the console directly, as log would try to lock the mutex already held here. Clearing
// the path also stops rotateIfNeeded from reopening the file.
void CommonPrint::fail(const QString &error) {
    console(u"[APP] 日志落盘失败, 后续只输出到控制台: "_s + error);
    _sink.reset();
    _filePath.reset();
}

void CommonPrint::rotateIfNeeded() {
    if (!_filePath || _writtenLength < rotateLimit) return;
    // Close, truncate and mark in one step, so no line of before can land
    // after the marker.
    _sink.reset();
    auto file = std::make_unique<QFile>(*_filePath);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        _sink.reset();
        // Path and count stay as they are, so the next line logged to the file tries the rotation
        // again.
        return;
    }
    _sink = std::move(file);
    _writtenLength = 0;
    writeRaw(u"==== rotated "_s + logFileTime(Clock::instance().now()) + u" (超 8MB 已截断) ===="_s);
}

void CommonPrint::initFile() {
    QMutexLocker lock(&_mutex);
    if (_initialized) return;
    // Set before the steps that can fail, so a failed start is not repeated.
    _initialized = true;
    const QString folder = AppPath::instance().logsDirPath();
    if (!QDir().mkpath(folder)) {
        _sink.reset();
        return;
    }
    const QDateTime now = Clock::instance().now().toLocalTime();

    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (info.isSymLink() || !info.isFile()) continue;
        // Integer division drops the part day: a file aged 7 days and 23 hours counts as 7 and
        // stays, one aged 8 days goes. File names are not considered, so any regular file directly
        // in this folder is subject to pruning.
        const qint64 ageDays = info.lastModified().msecsTo(now) / 86'400'000;
        if (ageDays > pruneAfterDays) QFile::remove(info.absoluteFilePath());
    }

    const QDate d = now.date();
    const QString name =
        u"app-"_s + QString::number(d.year()) + u'-' + two(d.month()) + u'-' + two(d.day()) + u".log"_s;
    // The name is fixed here once, so a session running past midnight stays in the file of its
    // starting day.
    _filePath = QDir(folder).filePath(name);
    const QFileInfo existing(*_filePath);
    // A further session on the same day appends, and its count towards the rotation limit starts
    // from the existing size.
    _writtenLength = existing.exists() ? existing.size() : 0;
    auto file = std::make_unique<QFile>(*_filePath);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append)) {
        fail(file->errorString());
        return;
    }
    _sink = std::move(file);
    // Must follow the assignment of the sink, which writeRaw uses without a null check.
    writeRaw(u"==== session "_s + logFileTime(now) + u" ===="_s);
}
