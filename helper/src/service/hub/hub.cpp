/*
 * Answers the service's requests in two steps: screen settles what needs no caller, then run
 * carries out start, stop or logs for a known account. start checks the program's digest and hands
 * the copy to ChildSlot, and _starter records whose engine it is for later decisions. _engineMutex
 * is taken before _starterMutex, which is held just for a look or a write and not while the child
 * is started or stopped.
 */
#include "service/hub/hub.h"

#include "service/hub/program_file.h"
#include "service/hub/request_guard.h"
#include "service/hub/routes.h"
#include "service/hub/start_params.h"

namespace pelko::helper {
namespace {

HubReply text(int status, std::string body) { return {status, std::string(kTextContentType), std::move(body), {}}; }

}  // namespace

Hub::Hub(std::string expectedDigest) : _expectedDigest(std::move(expectedDigest)) {}

std::string Hub::refusalText(const std::string &computedDigest) const {
    return "The SHA256 hash of the program requesting execution is: " + computedDigest +
           ". The helper program only allows execution of applications with the SHA256 hash: " + _expectedDigest + ".";
}

// The order decides the status: a request that fails the loopback check gets 403 even for an
// unknown route, and a wrong method gets 405 before its content type is looked at.
std::optional<HubReply> Hub::screen(const HubRequest &request) const {
    if (!isDirectLoopbackRequest(request.host, request.hasOrigin, request.localPort)) return text(403, {});
    const Route route = routeFor(request.target);
    if (route == Route::None) return text(404, {});
    if (request.method != methodOf(route)) {
        HubReply reply = text(405, {});
        reply.allow = std::string(methodOf(route));
        return reply;
    }
    if (route == Route::Ping) return text(200, _expectedDigest);
    if (route == Route::Start && !isAcceptedContentType(request.contentType))
        return text(415, "The request's content-type is not supported");
    return std::nullopt;
}

HubReply Hub::run(const HubRequest &request, const std::optional<Caller> &caller) {
    if (!caller) return text(403, {});
    switch (routeFor(request.target)) {
    case Route::Start:
        return start(request, *caller);
    case Route::Stop:
        return stop(*caller);
    case Route::Logs:
        return logs(*caller);
    default:
        return text(404, {});
    }
}

bool Hub::mayControl(const Caller &caller) const {
    const std::lock_guard lock(_starterMutex);
    return caller.privileged || !_starter || *_starter == caller.account;
}

bool Hub::mayReplace(const Caller &caller) {
    if (caller.privileged) return true;
    {
        const std::lock_guard lock(_starterMutex);
        if (!_starter || *_starter == caller.account) return true;
    }
    // Another account may take over once the engine has ended, which mayControl does not allow for
    // stop or logs.
    return !_child.running();
}

HubReply Hub::start(const HubRequest &request, const Caller &caller) {
    auto params = decodeStartParams(request.body);
    if (!params.ok()) return text(400, "Request body deserialize error: " + params.error());
    const auto &[path, arg] = params.value();
    // Refused before the file is read, and again once it is: another account
    // may have started the engine in between.
    if (!mayReplace(caller)) return text(409, {});
    auto program = ProgramFile::open(path, caller.rights);
    const std::string digest = program ? program->sha256Hex() : std::string();
    // A file that could not be opened or hashed leaves the digest empty and is refused like a
    // wrong one; the status stays 200, so the body tells the result.
    if (digest.empty() || digest != _expectedDigest) return text(200, refusalText(digest));
    // Taken after the copy and the hash, so a slow file does not hold up a stop.
    const std::lock_guard engine(_engineMutex);
    if (!mayReplace(caller)) return text(409, {});
    {
        const std::lock_guard lock(_starterMutex);
        // Recorded before the spawn, so a start that fails there still changes the starter.
        _starter = caller.account;
    }
    return text(200, _child.start(std::move(*program), path, arg));
}

HubReply Hub::stop(const Caller &caller) {
    const std::lock_guard engine(_engineMutex);
    if (!mayControl(caller)) return text(403, {});
    return text(200, _child.stop());
}

// Runs without _engineMutex, so lines can be read while a start or stop is under way.
HubReply Hub::logs(const Caller &caller) {
    if (!mayControl(caller)) return text(403, {});
    return {200, std::string(kLogsContentType), _ring.text(), {}};
}

}  // namespace pelko::helper
