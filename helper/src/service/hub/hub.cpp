#include "service/hub/hub.h"

#include "service/hub/program_file.h"
#include "service/hub/request_guard.h"
#include "service/hub/routes.h"
#include "service/hub/start_params.h"

namespace pelko::helper {
namespace {

HubReply text(int status, std::string body) { return {status, std::string(kTextContentType), std::move(body)}; }

}  // namespace

Hub::Hub(std::string expectedDigest) : _expectedDigest(std::move(expectedDigest)) {}

std::string Hub::refusalText(const std::string &computedDigest) const {
    return "The SHA256 hash of the program requesting execution is: " + computedDigest +
           ". The helper program only allows execution of applications with the SHA256 hash: " + _expectedDigest + ".";
}

HubReply Hub::handle(const HubRequest &request, const CallerCheck &callerTrusted) {
    if (!isDirectLoopbackRequest(request.host, request.hasOrigin, request.localPort)) return text(403, {});
    const Route route = routeFor(request.target);
    if (route == Route::None) return text(404, {});
    if (route == Route::Ping) return text(200, _expectedDigest);
    if (!callerTrusted()) return text(403, {});
    switch (route) {
    case Route::Start:
        return start(request);
    case Route::Stop:
        return text(200, _child.stop());
    case Route::Logs:
        return {200, std::string(kLogsContentType), _ring.text()};
    default:
        return text(404, {});
    }
}

HubReply Hub::start(const HubRequest &request) {
    if (!isAcceptedContentType(request.contentType)) return text(415, "The request's content-type is not supported");
    auto params = decodeStartParams(request.body);
    if (!params.ok()) return text(400, "Request body deserialize error: " + params.error());
    const auto &[path, arg] = params.value();
    const auto program = ProgramFile::open(path);
    const std::string digest = program ? program->sha256Hex() : std::string();
    if (digest.empty() || digest != _expectedDigest) return text(200, refusalText(digest));
    return text(200, _child.start(*program, path, arg));
}

}  // namespace pelko::helper
