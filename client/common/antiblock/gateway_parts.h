#pragma once

class AntiblockTransport;
class EndpointPool;
class GatewayClient;
class PreferencesStore;

// The parts of one gateway client that the recovery paths (address pick,
// rescue bundles, emergency manifest, fallback tiers) work on together.
struct GatewayParts {
    AntiblockTransport &transport;
    EndpointPool &pool;
    GatewayClient &client;
    PreferencesStore &prefs;
};
