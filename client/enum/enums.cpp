/*
 * Translates enum values into what other code needs from them: texts, number codes, colours, key
 * names and platform lists. Nothing here keeps state, so a result depends on the argument alone.
 * Parsing an unknown text or code gives nullopt and leaves the decision to the caller; the JSON
 * reader of ResultType at the end makes it an exception.
 */
#include "enum/enums.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace GroupTypeExtension {

bool isComputedSelected(GroupType type) { return type == GroupType::URLTest || type == GroupType::Fallback; }

QStringList valueList() { return pelko::metaOf<GroupType>().names(); }

// The match is exact and case-sensitive. The spellings differ from the enumerators, as with select
// for Selector, so they are listed by hand and a new group type needs its own line.
std::optional<GroupType> parseProfileType(QStringView text) {
    if (text == u"url-test") return GroupType::URLTest;
    if (text == u"select") return GroupType::Selector;
    if (text == u"fallback") return GroupType::Fallback;
    if (text == u"load-balance") return GroupType::LoadBalance;
    if (text == u"relay") return GroupType::Relay;
    return std::nullopt;
}

}  // namespace GroupTypeExtension

namespace RuleActionExt {

// A C++ name can't hold a hyphen, so IP_CIDR stands for IP-CIDR.
QString value(RuleAction action) { return pelko::enumName(action).replace(u'_', u'-'); }

// Compares against value() of each action, so the two directions can't drift apart when an action
// is added.
std::optional<RuleAction> fromValue(QStringView text) {
    for (RuleAction a : pelko::enumValues<RuleAction>())
        if (value(a) == text) return a;
    return std::nullopt;
}

// A new action counts as having no parameters until it is listed here.
bool hasParams(RuleAction action) {
    switch (action) {
    case RuleAction::GEOIP:
    case RuleAction::IP_ASN:
    case RuleAction::SRC_IP_ASN:
    case RuleAction::IP_CIDR:
    case RuleAction::IP_CIDR6:
    case RuleAction::IP_SUFFIX:
    case RuleAction::RULE_SET:
        return true;
    default:
        return false;
    }
}

// Starts from the full list, so a new action is offered unless it is excluded here.
QList<RuleAction> addedRuleActions() {
    QList<RuleAction> out = pelko::enumValues<RuleAction>();
    out.removeIf(
        [](RuleAction a) { return a == RuleAction::MATCH || a == RuleAction::RULE_SET || a == RuleAction::SUB_RULE; });
    return out;
}

}  // namespace RuleActionExt

namespace LogLevelExt {

namespace {

// Lowers the HSL lightness of an opaque colour by amount, clamped to 0..1,
// the way the palette's darken works.
quint32 darken(quint32 argb, double amount) {
    // Splits 0xAARRGGBB into channels of 0 to 1. For 0xFFFFAB40 and 0.1 the hue is about 33.6, the
    // saturation 1, and the lightness falls from 0.625 to 0.525, which gives 0xFFFF950D.
    const double r = ((argb >> 16) & 0xFF) / 255.0;
    const double g = ((argb >> 8) & 0xFF) / 255.0;
    const double b = (argb & 0xFF) / 255.0;
    const double maxC = std::max({r, g, b});
    const double minC = std::min({r, g, b});
    const double delta = maxC - minC;
    double hue = 0;
    // A grey has no hue, and the divisions below would be by zero, so hue stays 0.
    if (delta != 0) {
        if (maxC == r) hue = 60 * std::fmod((g - b) / delta, 6);
        else if (maxC == g) hue = 60 * ((b - r) / delta + 2);
        else hue = 60 * ((r - g) / delta + 4);
    }
    // fmod keeps the sign, so a red with more blue than green comes out negative: red 1, green 0,
    // blue 0.5 gives -30, which becomes 330.
    if (hue < 0) hue += 360;
    double light = (maxC + minC) / 2;
    // Black and white would make the divisor zero, so their saturation is set to 0 directly.
    const double sat = light == 1.0 || light == 0.0 ? 0.0 : std::clamp(delta / (1 - std::abs(2 * light - 1)), 0.0, 1.0);
    light = std::clamp(light - amount, 0.0, 1.0);

    // From here the colour is rebuilt with the old hue and saturation at the new lightness: chroma
    // is the spread between the strongest and weakest channel, x the middle channel, and m the
    // amount added to all three to reach the lightness. Each 60-degree sector of hue decides which
    // channel gets which.
    const double chroma = (1 - std::abs(2 * light - 1)) * sat;
    const double x = chroma * (1 - std::abs(std::fmod(hue / 60, 2) - 1));
    const double m = light - chroma / 2;
    double rr = 0, gg = 0, bb = 0;
    if (hue < 60) {
        rr = chroma;
        gg = x;
    } else if (hue < 120) {
        rr = x;
        gg = chroma;
    } else if (hue < 180) {
        gg = chroma;
        bb = x;
    } else if (hue < 240) {
        gg = x;
        bb = chroma;
    } else if (hue < 300) {
        rr = x;
        bb = chroma;
    } else {
        rr = chroma;
        bb = x;
    }
    // The clamp absorbs small floating-point overshoots that would otherwise spill into the
    // neighbouring channel's bits.
    const auto channel = [](double v) { return quint32(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return (argb & 0xFF000000u) | (channel(rr + m) << 16) | (channel(gg + m) << 8) | channel(bb + m);
}

}  // namespace

std::optional<quint32> color(LogLevel level) {
    switch (level) {
    case LogLevel::debug:
        return 0xFFBDBDBDu;  // grey 400
    case LogLevel::info:
        // No colour of its own; the caller has to handle the empty result.
        return std::nullopt;
    case LogLevel::warning:
        return darken(0xFFFFAB40u, 0.1);  // orange A200, darkened
    case LogLevel::error:
        return 0xFFFF5252u;  // red A200
    case LogLevel::silent:
        return 0xFF616161u;  // grey 700
    }
    // Reached only by a value that is none of the enumerators.
    return std::nullopt;
}

}  // namespace LogLevelExt

namespace ResultTypeExt {

int code(ResultType type) { return type == ResultType::success ? 0 : -1; }

// Accepts just the two codes that code() produces; a 1, for instance, gives nullopt.
std::optional<ResultType> fromCode(qint64 code) {
    if (code == 0) return ResultType::success;
    if (code == -1) return ResultType::error;
    return std::nullopt;
}

}  // namespace ResultTypeExt

namespace ExternalControllerStatusExt {
QString value(ExternalControllerStatus status) { return pelko::enumJsonName(status); }
}  // namespace ExternalControllerStatusExt

namespace KeyboardModifierExt {

// Modifiers that exist on both sides of a keyboard give both keys, left first; Caps Lock and Fn
// give one.
QStringList physicalKeys(KeyboardModifier modifier) {
    switch (modifier) {
    case KeyboardModifier::alt:
        return {u"Alt Left"_s, u"Alt Right"_s};
    case KeyboardModifier::capsLock:
        return {u"Caps Lock"_s};
    case KeyboardModifier::control:
        return {u"Control Left"_s, u"Control Right"_s};
    case KeyboardModifier::fn:
        return {u"Fn"_s};
    case KeyboardModifier::meta:
        return {u"Meta Left"_s, u"Meta Right"_s};
    case KeyboardModifier::shift:
        return {u"Shift Left"_s, u"Shift Right"_s};
    }
    return {};
}

}  // namespace KeyboardModifierExt

namespace DashboardWidgetExt {

// A widget not named here, including a new one, is available on every platform.
QList<SupportPlatform> platforms(DashboardWidget widget) {
    switch (widget) {
    case DashboardWidget::vpnButton:
        return {SupportPlatform::android};
    case DashboardWidget::tunButton:
    case DashboardWidget::systemProxyButton:
        return {SupportPlatform::windows, SupportPlatform::linux_, SupportPlatform::macOS};
    default:
        return pelko::enumValues<SupportPlatform>();
    }
}

// The list is the same on every platform, and includes the tun and system proxy buttons that
// platforms() gives to desktops only.
QList<DashboardWidget> defaultList() {
    return {DashboardWidget::networkSpeed, DashboardWidget::systemProxyButton, DashboardWidget::tunButton,
            DashboardWidget::outboundMode, DashboardWidget::networkDetection,  DashboardWidget::trafficUsage,
            DashboardWidget::intranetIp};
}

}  // namespace DashboardWidgetExt

// Reads the number first, then maps it. An unknown code throws with that number in the message,
// and t is assigned only after the check, so it keeps its value on failure.
void nlohmann::adl_serializer<ResultType, void>::from_json(const Json &j, ResultType &t) {
    qint64 code = 0;
    pelko::json::read(j, code);
    const auto type = ResultTypeExt::fromCode(code);
    if (!type) throw pelko::json::JsonError(pelko::metaOf<ResultType>().unsupportedMessage(QString::number(code)));
    t = *type;
}
