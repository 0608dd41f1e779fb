#pragma once

// The operating system's service manager and its elevation prompt, as the
// helper-service installation needs them. The contract is the Windows one:
// a query says whether the service is registered and whether it runs; an
// installation registers the helper (replacing a registration) and starts
// it with administrator rights, behind the system's own prompt. Programs
// are run from argument vectors, never through a shell.

#include "common/result.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

struct ServiceQuery {
    bool registered = false;  // the manager knows the service
    bool running = false;     // ... and reports it running
    bool operator==(const ServiceQuery &) const = default;
};

struct ServiceError {
    enum class Kind {
        unavailable,  // no service manager or no elevation on this system
        untrusted,    // the program to install is not the one this build ships
        refused,      // the user refused the elevation prompt, or was not allowed
        failed,       // a command ran and failed
        timedOut,
    };
    Kind kind = Kind::failed;
    QString message;
};

class Elevation {
public:
    virtual ~Elevation() = default;
    // Runs the program with administrator rights after the system's prompt.
    virtual QCoro::Task<Result<void, ServiceError>> run(QString program, QStringList arguments) = 0;
};

class ServiceControl {
public:
    virtual ~ServiceControl() = default;
    virtual QCoro::Task<Result<ServiceQuery, ServiceError>> query() = 0;
    // Registers the helper (replacing a registration when `replace`) and starts
    // it, elevated. The programs are checked first: they must come from a
    // location only the administrator can change and carry the digests this
    // build was made with.
    virtual QCoro::Task<Result<void, ServiceError>> installAndStart(bool replace) = 0;
};
