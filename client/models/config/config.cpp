/*
 * Decodes the settings document from JSON, with the theme read apart from the other fields, and
 * hands a failed decode to the caller as error text.
 */
#include "models/config/config.h"

void Config::readJson(const Json &_j) {
    pelko::json::requireKind(_j, Json::value_t::object, "object");
    *this = Config{};
    CONFIG_FIELDS(PELKO_RECORD_READ_FIELD_)
    const Json *theme = pelko::json::field(_j, "themeProps");
    // Only a theme of the wrong kind fails the document here; an object that does not decode
    // becomes the default theme below.
    if (theme != nullptr && !theme->is_object()) {
        throw pelko::json::JsonError(QStringLiteral("themeProps: type error: expected object, got ") +
                                     pelko::json::kindName(*theme));
    }
    themeProps = ThemeProps::safeFromJson(theme);
}

ConfigReadOutcome Config::fromJson(const Json &j) {
    auto decoded = pelko::json::decode<Config>(j);
    return {std::move(decoded.value), std::move(decoded.error)};
}

ConfigReadOutcome Config::realFromJson(const Json *j) {
    if (j == nullptr || j->is_null()) return {Config{}, {}};
    return fromJson(*j);
}
