#pragma once

// The final engine configuration of one profile: the profile's configuration
// with the engine patch written over it, the DNS, hosts, provider paths and
// sniffer ports adjusted, and the user's added rules in front of its rules.

#include "common/json.h"
#include "common/task/worker.h"
#include "common/result.h"
#include "models/state/make_real_profile_state.h"

#include <QList>
#include <QString>

// The build itself, on the caller's thread. A section of the wrong shape, a
// rule line that does not parse, or a provider path that leaves the home
// directory fails the build with a message; the input is not changed.
[[nodiscard]] Result<Json> makeRealProfile(MakeRealProfileState state);

// The same build in a worker, on the worker's own copy of the state.
QCoro::Task<Result<Json>> makeRealProfileTask(MakeRealProfileState state);

// The DNS section the client puts in place of a profile's own.
namespace DnsOverride {
QList<QString> nameservers();             // eight entries, "system://" last
QList<QString> proxyServerNameservers();  // the first five of those
QList<QString> extraFakeIpFilter();       // ten patterns, "*.lan" first
}  // namespace DnsOverride
