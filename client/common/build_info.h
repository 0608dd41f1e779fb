#pragma once

// What a build fixes about the release it makes (cmake/build_settings.cmake),
// compiled into one generated source that every part of the client reads.
namespace BuildInfo {

// The release's version code: the gateway's "x-app-ver".
[[nodiscard]] int appVersionCode();
// The build code: the gateway's "x-app-build" and the version check's
// "version_code", and the "build_code" of every analytics event.
[[nodiscard]] int buildCode();
// Whether the run-time override file of the network targets is read
// (PELKO_NETWORK_OVERRIDES): every build but one for users.
[[nodiscard]] bool networkOverridesAllowed();

}  // namespace BuildInfo
