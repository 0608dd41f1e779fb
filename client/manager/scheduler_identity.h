#pragma once

// What the engine was last configured with, as the scheduler binds to it: the
// apply generation and the SHA-256 of the exact configuration bytes written
// for the engine. From beginApply until the matching commit there is no
// digest, and a later beginApply turns an earlier apply's commit into a no-op.

#include <QByteArray>
#include <QString>

#include <optional>

class SchedulerIdentityState {
public:
    // Forgets the applied digest and starts a new generation.
    qint64 beginApply();
    // Records the digest of the configuration bytes when the generation is
    // still the current one.
    void commit(qint64 generation, const QByteArray &configBytes);

    [[nodiscard]] qint64 generation() const { return _generation; }
    // 64 lower-case hexadecimal digits, none during an apply or before one.
    [[nodiscard]] const std::optional<QString> &appliedConfigSha256() const { return _appliedSha256; }

private:
    qint64 _generation = 0;
    std::optional<QString> _appliedSha256;
};
