#pragma once

// The run-time override file of the network targets: a JSON object named by
// the environment variable PELKO_NETWORK_OVERRIDES, read by builds that are not
// for users only, so tests, benchmarks and scripts/run send nothing past this
// machine. Every outside target the client contacts has a key here (kKeys), and
// each reader of a target takes its key from the one file read.
//
// The file is all or nothing: one unknown key, one value of another kind or
// one malformed address refuses it whole, and the start stops with that
// reason; a refused file never lets a target fall back to its public address.

#include "common/result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <span>
#include <variant>

class NetworkOverrides {
public:
    enum class Kind {
        secretHex,   // 64 lower-case hexadecimal digits
        asciiLabel,  // exactly `count` printable ASCII characters
        filePath,    // a non-empty path
        host,        // a DNS name or an IP literal
        hostPort,    // a host, or a host and ":port"
        ip,          // an IPv4 or IPv6 literal
        ipv4,        // an IPv4 literal
        port,        // an integer 1..65535
        url,         // an http or https address with a host
        httpsUrl,    // an https address with a host
        urlOrEmpty,  // an http or https address, or "" (the target is off)
        folderUrl,   // an http or https address whose path ends with "/"
        urlList,     // a list of `url`s, `count` of them (-1: any number, 0: at least one)
        ipList,      // a list of `ip`s, any number
        subnetList,  // a list of address/prefix ranges, any number
    };
    struct Key {
        const char *name;
        Kind kind;
        int count = -1;
    };
    // Every key the file may hold, with the kind of its value.
    [[nodiscard]] static std::span<const Key> keys();

    // The keys of a JSON object, each checked against its kind; the error
    // names the first key refused and why.
    [[nodiscard]] static Result<NetworkOverrides> parse(const QByteArray &json);
    // This process's file, read once: none without the variable (or in a
    // build for users); an error when it cannot be read or is refused.
    [[nodiscard]] static const Result<NetworkOverrides> &current();
    // The same file read now, as current() would have read it at this moment.
    [[nodiscard]] static Result<NetworkOverrides> load();

    // A key's value when the file holds it; none otherwise (or when the key is
    // of another kind).
    [[nodiscard]] std::optional<QString> text(const char *key) const;
    [[nodiscard]] std::optional<QStringList> list(const char *key) const;
    [[nodiscard]] std::optional<int> port(const char *key) const;
    [[nodiscard]] bool isEmpty() const { return _values.empty(); }

    bool operator==(const NetworkOverrides &) const = default;

private:
    using Value = std::variant<QString, QStringList, int>;
    std::map<QString, Value> _values;
};
