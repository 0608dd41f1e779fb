# Build secrets and fixed values live here as cache settings, never in source.
include_guard(GLOBAL)

# SHA-256 (64 lower-case hex characters) of the one engine executable this build
# accepts. Empty: taken from the stand-in engine that the build places next to the
# client, so local runs and tests start the engine they built.
set(PELKO_ENGINE_DIGEST "" CACHE STRING "SHA-256 of the accepted engine executable")

# Until the stand-in engine target (PelkoClientCore) exists, an empty
# PELKO_ENGINE_DIGEST gives this placeholder: 64 zeros, the digest of no real
# file, so such a build starts no engine at all.
set(PELKO_ENGINE_DIGEST_PLACEHOLDER "0000000000000000000000000000000000000000000000000000000000000000")

if(PELKO_ENGINE_DIGEST AND NOT PELKO_ENGINE_DIGEST MATCHES "^[0-9a-f]+$")
  message(FATAL_ERROR "PELKO_ENGINE_DIGEST must be lower-case hexadecimal")
endif()

# Gateway client: secrets, labels and network targets. Every value here can be
# replaced per build; non-production builds also read a run-time override file
# (PELKO_NETWORK_OVERRIDES, see client/common/antiblock/network_targets.h).
option(PELKO_PRODUCTION "Release build for users: no run-time network overrides, a real app secret" OFF)
set(PELKO_GW_APP_SECRET "" CACHE STRING
    "Gateway app secret, 64 lower-case hex digits (empty: a random one is generated into the build tree)")
set(PELKO_GW_RESCUE_HKDF_INFO "pelko-rescue-1" CACHE STRING "HKDF info label of rescue bundles (14 ASCII characters)")
set(PELKO_GW_RESCUE_AAD "pk-rb1" CACHE STRING "Associated data of sealed rescue bundles (6 ASCII characters)")
# Build folders made before the label had its fixed length still hold the old
# default, which no bundle tool can match: they take the new one.
if(PELKO_GW_RESCUE_AAD STREQUAL "pelko-rescue-aad-v1")
  set_property(CACHE PELKO_GW_RESCUE_AAD PROPERTY VALUE "pk-rb1")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/rescue_labels.cmake)
pelko_check_rescue_labels("${PELKO_GW_RESCUE_HKDF_INFO}" "${PELKO_GW_RESCUE_AAD}")
set(PELKO_GW_HOST_A1 "gw-a.pelkovpn-api.net" CACHE STRING "Built-in gateway host A1 (operator domain)")
set(PELKO_GW_HOST_A2 "gw-b.pelkovpn-api.net" CACHE STRING "Built-in gateway host A2 (operator domain)")
set(PELKO_GW_HOST_B1 "edge-a.pelkovpn-cdn.net" CACHE STRING "Built-in gateway host B1 (CDN domain)")
set(PELKO_GW_HOST_B2 "edge-b.pelkovpn-cdn.net" CACHE STRING "Built-in gateway host B2 (CDN domain)")
set(PELKO_GW_ADDR_E "192.0.2.10" CACHE STRING "Built-in edge address E")
set(PELKO_GW_ADDR_V "198.51.100.20" CACHE STRING "Built-in operator server address V")
set(PELKO_GW_ADDR_C1 "203.0.113.30" CACHE STRING "Built-in CDN address C1")
set(PELKO_GW_ADDR_C2 "203.0.113.31" CACHE STRING "Built-in CDN address C2")
set(PELKO_GW_DOH_R1 "https://223.5.5.5/resolve" CACHE STRING "DNS-over-HTTPS resolver R1 (JSON interface)")
set(PELKO_GW_DOH_R2 "https://1.1.1.1/dns-query" CACHE STRING "DNS-over-HTTPS resolver R2 (JSON interface)")
set(PELKO_GW_DOH_R3 "https://8.8.8.8/resolve" CACHE STRING "DNS-over-HTTPS resolver R3 (JSON interface)")
set(PELKO_GW_CDN_RANGES "104.16.0.0/13;104.24.0.0/14;172.64.0.0/13;162.158.0.0/15;141.101.64.0/18;108.162.192.0/18;188.114.96.0/20;190.93.240.0/20" CACHE STRING
    "CDN ranges the address optimiser samples (;-separated)")
# 28 addresses inside those ranges; the first four stand in when no probe answers.
set(PELKO_GW_CDN_SEEDS "104.16.1.1;104.17.1.1;172.64.1.1;172.65.1.1;104.18.1.1;104.19.1.1;104.20.1.1;104.21.1.1;104.22.1.1;104.23.1.1;104.24.1.1;104.25.1.1;104.26.1.1;104.27.1.1;172.66.1.1;172.67.1.1;172.68.1.1;172.69.1.1;172.70.1.1;172.71.1.1;162.158.1.1;162.159.1.1;141.101.64.1;108.162.192.1;188.114.96.1;188.114.97.1;190.93.240.1;190.93.241.7" CACHE STRING "CDN seed addresses (;-separated)")
set(PELKO_GW_CDN_PROBE_PORT "443" CACHE STRING "Port the CDN address optimiser probes")
set(PELKO_UPDATE_MIRROR_BASE "https://dl.pelkovpn-cdn.net" CACHE STRING
  "Scheme and host of the operator's mirror of client installers (empty: no mirror)")
set(PELKO_UPDATE_MIRROR_PROVIDER "pelkovpn-cdn.net" CACHE STRING "Domain suffix of the installer mirror's storage provider")
set(PELKO_GW_MANIFEST_URL "https://static.pelkovpn-cdn.net/fallback/emergency-manifest.json" CACHE STRING
    "Emergency manifest URL")
set(PELKO_GW_RESCUE_URLS "https://static.pelkovpn-cdn.net/fallback/rescue-endpoints.bin" CACHE STRING
    "Rescue endpoint list URLs (;-separated)")

if(PELKO_GW_APP_SECRET)
  if(NOT PELKO_GW_APP_SECRET MATCHES "^[0-9a-f]+$")
    message(FATAL_ERROR "PELKO_GW_APP_SECRET must be lower-case hexadecimal")
  endif()
  string(LENGTH "${PELKO_GW_APP_SECRET}" _pelko_secret_len)
  if(NOT _pelko_secret_len EQUAL 64)
    message(FATAL_ERROR "PELKO_GW_APP_SECRET must be 64 hex digits")
  endif()
  set(PELKO_GW_APP_SECRET_EFFECTIVE "${PELKO_GW_APP_SECRET}")
elseif(PELKO_PRODUCTION)
  message(FATAL_ERROR "A production build needs PELKO_GW_APP_SECRET")
else()
  # A test build makes its own secret once and keeps it in the build tree; the
  # stand-in gateway is started with the same value.
  set(_pelko_secret_file "${CMAKE_BINARY_DIR}/generated/gateway_app_secret.txt")
  if(NOT EXISTS "${_pelko_secret_file}")
    string(RANDOM LENGTH 64 ALPHABET "0123456789abcdef" _pelko_secret)
    file(WRITE "${_pelko_secret_file}" "${_pelko_secret}")
  endif()
  file(READ "${_pelko_secret_file}" PELKO_GW_APP_SECRET_EFFECTIVE)
  string(STRIP "${PELKO_GW_APP_SECRET_EFFECTIVE}" PELKO_GW_APP_SECRET_EFFECTIVE)
endif()
if(PELKO_PRODUCTION)
  set(PELKO_OVERRIDES_ALLOWED false)
else()
  set(PELKO_OVERRIDES_ALLOWED true)
endif()

# The public resolver the connection repair reaches to tell whether the
# internet answers at all (an anycast IPv4 address accepting port 443).
set(PELKO_INTERNET_PROBE_ADDR "1.1.1.1" CACHE STRING "Internet reachability probe address (IPv4)")
set(PELKO_INTERNET_PROBE_PORT "443" CACHE STRING "Internet reachability probe port")

# Settings defaults: the delay-test address (a plain-HTTP endpoint answering 204
# with an empty body), the site patterns at the head of the default system-proxy
# bypass list (comma-separated) and the release folder of the geodata defaults.
set(PELKO_DEFAULT_TEST_URL "http://www.gstatic.com/generate_204" CACHE STRING "Default delay-test URL")
# The downloads that tell whether real data flows (the connection's data probe
# and the smart selection's node probes, in this order: a 1 MB file over HTTPS,
# a 10 MB archive over plain HTTP, a 32 KiB download over HTTPS; ;-separated),
# the smart selection's independent 204 address, and the second 204 address, of
# another operator, that a wholly failed delay batch is checked against.
set(PELKO_PROBE_TARGET_URLS
    "https://speed.cloudflare.com/__down?bytes=1048576;http://speedtest.tele2.net/10MB.zip;https://speed.cloudflare.com/__down?bytes=32768"
    CACHE STRING "Data probe download targets (;-separated, tried in order)")
set(PELKO_REACH_TEST_URL "http://cp.cloudflare.com/generate_204" CACHE STRING "Node probes' independent 204 address")
set(PELKO_CROSS_CHECK_TEST_URL "http://cp.cloudflare.com/generate_204" CACHE STRING
    "Delay tests' cross-check 204 address (another operator than the default test URL's)")
# The connection check's four sites, each reached through the current node:
# a video site's and a search company's static host's 204 addresses and the
# icons of a photo-sharing site and a social network.
set(PELKO_CONN_CHECK_URL_YT "https://www.youtube.com/generate_204" CACHE STRING "Connection check site \"yt\"")
set(PELKO_CONN_CHECK_URL_IG "https://www.instagram.com/favicon.ico" CACHE STRING "Connection check site \"ig\"")
set(PELKO_CONN_CHECK_URL_FB "https://www.facebook.com/favicon.ico" CACHE STRING "Connection check site \"fb\"")
set(PELKO_CONN_CHECK_URL_G "https://www.gstatic.com/generate_204" CACHE STRING "Connection check site \"g\"")
# The IP-information services, in race order. Each answer shape is fixed by its
# place in the list (see common/request/request.cpp); change a host only for one that answers
# in the same shape.
set(PELKO_IP_CHECK_URL_1 "https://ipwho.is/" CACHE STRING "IP service 1: HTTPS root, ip + country_code")
set(PELKO_IP_CHECK_URL_2 "https://api.myip.com/" CACHE STRING "IP service 2: HTTPS root, ip + cc")
set(PELKO_IP_CHECK_URL_3 "https://ipapi.co/json" CACHE STRING "IP service 3: HTTPS /json, ip + country_code")
set(PELKO_IP_CHECK_URL_4 "https://ipcc.pelkovpn-cdn.net/json" CACHE STRING "IP service 4: HTTPS /json, ip + cc")
set(PELKO_IP_CHECK_URL_5 "http://ip-api.com/json" CACHE STRING "IP service 5: plain HTTP /json, query + countryCode")
set(PELKO_IP_CHECK_URL_6 "https://api.ip.sb/geoip" CACHE STRING "IP service 6: HTTPS /geoip, ip + country_code")
set(PELKO_IP_CHECK_URL_7 "https://ipinfo.io/json" CACHE STRING "IP service 7: HTTPS /json, ip + country")
# The plain-HTTP check address a fresh guest's nodes are warmed up with (its
# path is /generate_204).
set(PELKO_GUEST_WARM_UP_URL "http://cp.cloudflare.com/generate_204" CACHE STRING "Guest node warm-up check address")
# The host of the plain-HTTP check address (path /generate_204) the dashboard
# measures one node's delay against; not the user's test address.
set(PELKO_DELAY_TEST_HOST "cp.cloudflare.com" CACHE STRING "Host of the dashboard's node delay check address")

set(PELKO_BYPASS_SITE_PATTERNS "*.baidu.com,*.qq.com,*.taobao.com,*.jd.com,*.sogou.com" CACHE STRING
    "Site patterns at the head of the default bypass list (five, comma-separated)")
set(PELKO_GEODATA_BASE_URL "https://geodata.pelkovpn-cdn.net/releases/latest/download/" CACHE STRING
    "Release folder of the default geodata downloads (ends with /)")

# The release: its version code (the gateway's "x-app-ver") and its build code
# (the gateway's "x-app-build" and the version check's "version_code", and the
# "build_code" of every analytics event). Both reach the code through one
# generated source, client/common/build_info.cpp.in.
set(PELKO_APP_VERSION_CODE "2001" CACHE STRING "Version code of the release, sent to the gateway")
set(PELKO_BUILD_CODE "2076" CACHE STRING "Build code, sent to the gateway and with every analytics event")
foreach(_pelko_code PELKO_APP_VERSION_CODE PELKO_BUILD_CODE)
  if(NOT ${_pelko_code} MATCHES "^[1-9][0-9]?[0-9]?[0-9]?[0-9]?[0-9]?[0-9]?[0-9]?[0-9]?$")
    message(FATAL_ERROR "${_pelko_code} must be a positive decimal integer of at most nine digits")
  endif()
endforeach()

# Product analytics: the service's API key (empty switches delivery off; the
# gateway still receives retention events), the zone that picks the batch host,
# the telemetry environment sent with every event and the two batch hosts
# (non-production builds may override the hosts at run time).
set(PELKO_AMP_API_KEY "" CACHE STRING "Analytics API key: 32 lower-case hex digits, or empty to switch delivery off")
set(PELKO_AMP_ZONE "EU" CACHE STRING "Analytics zone: US selects the US batch host, anything else the EU one")
set(PELKO_TELEMETRY_ENVIRONMENT "production" CACHE STRING "Telemetry environment of this build")
set(PELKO_AMP_HOST_EU "analytics-eu.pelkovpn-api.net" CACHE STRING "Analytics EU batch host")
set(PELKO_AMP_HOST_US "analytics-us.pelkovpn-api.net" CACHE STRING "Analytics US batch host")
if(PELKO_AMP_API_KEY AND NOT PELKO_AMP_API_KEY MATCHES "^[0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f]$")
  message(FATAL_ERROR "PELKO_AMP_API_KEY must be 32 lower-case hex digits or empty")
endif()

# configure_file() with @ONLY writes an empty text for a setting that is not
# defined yet, and a kept build folder hides it: the cache remembers values from
# an earlier run, so only a clean configure shows the hole. Every template of
# build settings goes through this, which refuses to write one with a name no
# setting defines.
function(pelko_configure_settings template output)
  get_filename_component(template "${template}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  file(READ "${template}" text)
  string(REGEX MATCHALL "@[A-Za-z_][A-Za-z0-9_]*@" names "${text}")
  list(REMOVE_DUPLICATES names)
  foreach(name IN LISTS names)
    string(REGEX REPLACE "^@(.*)@$" "\\1" name "${name}")
    if(NOT DEFINED ${name})
      message(FATAL_ERROR "${template}: the build setting ${name} is not defined before this template is written")
    endif()
  endforeach()
  configure_file("${template}" "${output}" @ONLY)
endfunction()
set(PELKO_TELEGRAM_SHARE_URL "https://t.me" CACHE STRING "Base of Telegram's web share address (the share page adds /share/url)")

# The hidden diagnostics gate's pass phrase, as the SHA-256 digest of its UTF-8
# bytes (64 lower-case hex digits); the phrase itself is never in the source or
# the program. Empty in a test build: a random phrase is made once into
# generated/gate_pass_phrase.txt of the build tree and its digest used.
set(PELKO_GATE_DIGEST "" CACHE STRING "SHA-256 of the diagnostics gate's pass phrase, 64 lower-case hex digits")
if(PELKO_GATE_DIGEST)
  if(NOT PELKO_GATE_DIGEST MATCHES "^[0-9a-f]+$")
    message(FATAL_ERROR "PELKO_GATE_DIGEST must be lower-case hexadecimal")
  endif()
  string(LENGTH "${PELKO_GATE_DIGEST}" _pelko_gate_len)
  if(NOT _pelko_gate_len EQUAL 64)
    message(FATAL_ERROR "PELKO_GATE_DIGEST must be 64 hex digits")
  endif()
  set(PELKO_GATE_DIGEST_EFFECTIVE "${PELKO_GATE_DIGEST}")
elseif(PELKO_PRODUCTION)
  message(FATAL_ERROR "A production build needs PELKO_GATE_DIGEST")
else()
  set(_pelko_gate_file "${CMAKE_BINARY_DIR}/generated/gate_pass_phrase.txt")
  if(NOT EXISTS "${_pelko_gate_file}")
    string(RANDOM LENGTH 16 ALPHABET "abcdefghijkmnpqrstuvwxyz23456789" _pelko_gate_phrase)
    file(WRITE "${_pelko_gate_file}" "${_pelko_gate_phrase}")
  endif()
  file(READ "${_pelko_gate_file}" _pelko_gate_phrase)
  string(STRIP "${_pelko_gate_phrase}" _pelko_gate_phrase)
  string(SHA256 PELKO_GATE_DIGEST_EFFECTIVE "${_pelko_gate_phrase}")
endif()
