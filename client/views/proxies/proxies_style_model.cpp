/*
 * Reads the proxy style from the configuration's provider, describes the settings sections for the
 * sheet and writes choices back one field at a time. The getters, sections() and choose() all read
 * through current(), so no second copy of the style is kept here. A choice goes to the provider,
 * and the listener set in setAppState() turns the change into signals that make QML read again.
 * Each option's place in the section table stands for the enum value of the same position, so the
 * two orders must stay equal.
 */
#include "views/proxies/proxies_style_model.h"

#include "l10n/app_localizations.h"
#include "l10n/intl/intl_lookup.h"
#include "models/config/proxies_style_props.h"
#include "providers/state_container.h"
#include "views/root/app_state_qml.h"

using namespace Qt::StringLiterals;

namespace {

// Falls back to a default style without a state, so the getters and sections() also work before
// appState is set and after the QPointer has cleared.
ProxiesStyleProps current(const AppStateQml *state) {
    return state ? state->container().config.proxiesStyleSettingProvider.value() : ProxiesStyleProps{};
}

// Sets `field` from a position among its values; false when out of range.
template <class E>
bool assign(E &field, int value) {
    // Checked before the cast, so a number from QML cannot become a value outside the enum: with
    // three values, 0 to 2 pass, while -1 and 3 leave `field` untouched. The cast relies on the
    // values being numbered from 0 without gaps.
    if (value < 0 || value >= int(pelko::enumValues<E>().size())) return false;
    field = static_cast<E>(value);
    return true;
}

// A message key with its English text, for a catalogue that lacks the key.
struct Message {
    const char *key;
    const char *english;
};

struct Option {
    Message text;
    const char *icon;  // none: a text card
};

struct Section {
    Message title;
    const char *field;
    QList<Option> options;  // in the order of the field's values
};

const QList<Section> &sectionTable() {
    static const QList<Section> table{
        {{"style", "Style"}, "type", {{{"tab", "Tab"}, "view_carousel"}, {{"list", "List"}, "list"}}},
        {{"sort", "Sort"},
         "sortType",
         {{{"defaultText", "Default"}, "sort"},
          {{"delay", "Delay"}, "network_ping"},
          {{"name", "Name"}, "sort_by_alpha"}}},
        {{"layout", "Layout"},
         "layout",
         {{{"loose", "Loose"}, nullptr}, {{"standard", "Standard"}, nullptr}, {{"tight", "Tight"}, nullptr}}},
        {{"size", "Size"},
         "cardType",
         {{{"expand", "Standard"}, nullptr}, {{"shrink", "Shrink"}, nullptr}, {{"min", "Min"}, nullptr}}},
        {{"iconStyle", "Icon style"},
         "iconStyle",
         {{{"none", "none"}, nullptr}, {{"standard", "Standard"}, nullptr}, {{"onlyIcon", "Icon"}, nullptr}}},
    };
    return table;
}

QString text(const Message &m) {
    return l10n::messageForKey(QString::fromLatin1(m.english), QString::fromLatin1(m.key));
}

}  // namespace

ProxiesStyleModel::ProxiesStyleModel(QObject *parent) : QObject(parent), _texts(std::make_unique<AppLocalizations>()) {
    // Titles and option texts are looked up while sections() runs, so a new language shows only
    // once the list is read again.
    connect(_texts.get(), &AppLocalizations::languageChanged, this, &ProxiesStyleModel::sectionsChanged);
}

ProxiesStyleModel::~ProxiesStyleModel() = default;

void ProxiesStyleModel::setAppState(AppStateQml *state) {
    if (_appState == state) return;
    // A sheet is given its state once; a listener of an earlier one would only
    // re-read the values.
    _appState = state;
    if (state)
        state->container().config.proxiesStyleSettingProvider.listen(
            this, [this](const ProxiesStyleProps &previous, const ProxiesStyleProps &next) {
                if (previous.type != next.type) Q_EMIT sectionsChanged();
                Q_EMIT styleChanged();
            });
    Q_EMIT appStateChanged();
    Q_EMIT sectionsChanged();
    Q_EMIT styleChanged();
}

int ProxiesStyleModel::type() const { return int(current(_appState).type); }
int ProxiesStyleModel::sortType() const { return int(current(_appState).sortType); }
int ProxiesStyleModel::layout() const { return int(current(_appState).layout); }
int ProxiesStyleModel::cardType() const { return int(current(_appState).cardType); }
int ProxiesStyleModel::iconStyle() const { return int(current(_appState).iconStyle); }

QVariantList ProxiesStyleModel::sections() const {
    const ProxiesStyleProps style = current(_appState);
    QVariantList out;
    for (const Section &section : sectionTable()) {
        // The field is a plain char pointer; wrapping it compares the characters, where a bare
        // comparison would be of addresses.
        if (QLatin1String(section.field) == "iconStyle"_L1 && style.type != ProxiesType::list) continue;
        QVariantList options;
        for (const Option &option : section.options) {
            options.push_back(QVariantMap{{u"text"_s, text(option.text)},
                                          {u"icon"_s, option.icon ? QString::fromLatin1(option.icon) : QString()}});
        }
        out.push_back(QVariantMap{{u"title"_s, text(section.title)},
                                  {u"field"_s, QString::fromLatin1(section.field)},
                                  {u"options"_s, options}});
    }
    return out;
}

// Changes one field in a copy and stores the whole style: choose("layout", 1) sets the layout to
// its second value and leaves the rest as it was.
void ProxiesStyleModel::choose(const QString &field, int value) {
    if (!_appState) return;
    ProxiesStyleProps next = current(_appState);
    bool known = false;
    if (field == u"type"_s) known = assign(next.type, value);
    else if (field == u"sortType"_s) known = assign(next.sortType, value);
    else if (field == u"layout"_s) known = assign(next.layout, value);
    else if (field == u"cardType"_s) known = assign(next.cardType, value);
    else if (field == u"iconStyle"_s) known = assign(next.iconStyle, value);
    // An unknown field name and a value out of range both end here, before the provider is
    // touched.
    if (!known) return;
    _appState->container().config.proxiesStyleSettingProvider.update([&next](ProxiesStyleProps) { return next; });
}
