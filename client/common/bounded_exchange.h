#pragma once

// One exchange with an outside peer: a request, the redirects it may follow
// and the answer, bounded in time and in size. Every download of the client
// goes through it (profiles and subscriptions, the WebDAV backup, the
// installer, analytics, the data probe, the gateway's fallback files), each
// with the limits it needs; what none of them may do is decided here once:
//
// - no hop is ever sent to the helper service on this computer (the first
//   address and every redirect, in any spelling of this computer);
// - redirects are followed here, one reply per hop, each judged before it is
//   asked for; a redirect without a place to go is a bad answer at once;
// - the reply's buffer is bounded and the body is taken as it arrives, under
//   a cap that also refuses an announced length above it;
// - each phase (reaching the server, waiting for the answer's head, reading
//   its body) ends within its own limit when it has one, else within the
//   stall limit, which restarts whenever a byte moves either way; the
//   deadline spans the whole exchange, every hop included.

#include "common/cancel_token.h"
#include "common/helper_address.h"

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPair>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QIODevice;
class QNetworkAccessManager;

struct ExchangeLimits {
    std::optional<std::chrono::milliseconds> connect;  // until the request is on its way (TCP, TLS)
    std::optional<std::chrono::milliseconds> answer;   // then until the answer's head; from the start without `connect`
    std::optional<std::chrono::milliseconds> body;     // then until the answer's end
    std::optional<std::chrono::milliseconds> stall;    // the longest quiet in a phase without a limit of its own
    std::optional<std::chrono::milliseconds> deadline;  // the whole exchange
    // A body that moves, but less than `crawlBytes` in a `crawlWindow`, crawls:
    // the exchange ends there. Bytes sent count as well as bytes received.
    std::optional<std::chrono::milliseconds> crawlWindow;
    qint64 crawlBytes = 0;
    qint64 maxBodyBytes = 0;       // of a 2xx answer, announced or received; 0: none
    qint64 maxOtherBodyBytes = 0;  // of any other answer (an error page, a redirect's own body); 0: none
};

enum class Redirects {
    none,        // a redirect is the answer
    noLessSafe,  // to http or https, never from https down to http
    sameOrigin,  // to the scheme, host and port first asked for only
};

enum class ExchangeStop {
    none,              // the answer ended
    enough,            // the sink had what it wanted
    cancelled,         // the caller's token
    connectLimit,      // the server was not reached in time
    answerLimit,       // no answer's head in time
    bodyLimit,         // the body did not end in time
    stalled,           // nothing moved for the stall limit
    deadline,          // the whole exchange took too long
    crawled,           // the body moved too little in a window
    tooLarge,          // a body passed its cap
    toHelper,          // the address or a hop was the helper service
    refusedRedirect,   // a hop the redirect rule refuses (`hop` says where)
    tooManyRedirects,  // more hops than allowed
    noLocation,        // a redirect that names no place to go
    sink,              // the sink refused a piece (it knows why)
};

struct ExchangeOutcome {
    ExchangeStop stop = ExchangeStop::none;
    int status = 0;  // the last hop's; 0 when no answer came
    QList<QPair<QByteArray, QByteArray>> headers;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;  // the network stack's, of the last hop
    QString errorString;
    QUrl hop;                               // the refused redirect's target
    std::chrono::milliseconds deadline{0};  // the deadline in force when the exchange ended
    qint64 crawledBytes = 0;                // what the crawling window carried
};

// Takes the last hop's answer as it arrives. Redirects it does not see.
class ExchangeSink {
public:
    enum class Take { more, enough, failed };
    virtual ~ExchangeSink() = default;
    // The head is in; `announced` is the body's length, -1 when none was given.
    virtual void begin(int status, qint64 announced) {
        (void)status;
        (void)announced;
    }
    // The next piece of the body, already within its cap.
    virtual Take take(const QByteArray &piece) = 0;
};

// Keeps the body in memory (it is already capped). Room for the whole body
// is asked for once, before the first piece (the announced length, else the
// cap): a buffer grown as pieces arrive is copied whenever it moves, which
// held the body twice. Untouched room costs address space, not memory.
class KeptBody final : public ExchangeSink {
public:
    explicit KeptBody(qint64 cap) : _cap(cap) {}
    void begin(int status, qint64 announced) override;
    Take take(const QByteArray &piece) override;
    [[nodiscard]] QByteArray takeBody() { return std::move(_body); }

private:
    qint64 _cap;
    QByteArray _body;
};

struct ExchangeOptions {
    QByteArray verb = QByteArrayLiteral("GET");
    // The request's body (the caller's; it outlives the exchange), read again
    // from its start by a hop that keeps the method (307, 308).
    QIODevice *upload = nullptr;
    ExchangeLimits limits;
    Redirects redirects = Redirects::noLessSafe;
    int maxRedirects = 5;
    quint16 helperPort = HelperAddress::portFromEnvironment();
    std::shared_ptr<CancelToken> cancel;
    // Plans the deadline again, counted from the start, once a 2xx answer
    // announces its length.
    std::function<std::chrono::milliseconds(qint64 announced)> deadlineForLength{};
};

// `nam` and `sink` (none: the body is counted and dropped) outlive the task.
QCoro::Task<ExchangeOutcome> boundedExchange(QNetworkAccessManager &nam, QNetworkRequest request,
                                             ExchangeOptions options, ExchangeSink *sink);

// What a refusal of the helper service's address says, in every caller's log.
[[nodiscard]] QString helperRefusedText();

// Scheme, host and port alike (each scheme's default port when none is given).
[[nodiscard]] bool isSameOrigin(const QUrl &a, const QUrl &b);
