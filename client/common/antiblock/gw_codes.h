#pragma once

// The business codes of gateway answers that the client acts on or reports by
// name, and the two it decides itself. Any other code is passed on as the
// number the gateway sent.
namespace GwCode {

inline constexpr int ok = 0;
inline constexpr int upstream = 3;               // the gateway's own upstream failed
inline constexpr int deviceLimit = 4001;         // the account has no room for another device
inline constexpr int deviceRevoked = 4002;       // this device was signed out of the account
inline constexpr int reauth = 4003;              // the session must be signed in again
inline constexpr int noPlan = 4004;              // no active plan, so no subscription
inline constexpr int clockSkew = 4006;           // the request's timestamp was refused
inline constexpr int regionUnavailable = 45101;  // the service is refused in the user's region

// Decided by the client:
inline constexpr int local = -1;                  // no code in the answer, or a stale region answer
inline constexpr int localStoreUnusable = -1001;  // a sign-in whose session could not be stored

}  // namespace GwCode
