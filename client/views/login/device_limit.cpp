/*
 * Turns the data of a device-limit answer into the rows and the number the dialog shows, accepting
 * fields that are absent, null or of another type.
 */
#include "views/login/device_limit.h"

#include "common/json_fields.h"
#include "views/shared/time_text.h"

using namespace Qt::StringLiterals;
using namespace pelko::json;

namespace {

// A value as text: a string as it is, a number or flag in its JSON form.
QString textOfField(const Json &device, std::string_view key) {
    // An absent key and a JSON null both give an empty text, which lets a row's title fall back
    // from name to platform; the number 7 gives "7".
    const Json *value = memberOf(device, key);
    if (!value || value->is_null()) return {};
    return value->is_string() ? QString::fromStdString(value->get<std::string>())
                              : QString::fromStdString(value->dump());
}

}  // namespace

// A "max" of " 5 " reads as 5, and a text that is no number gives 0. Only an absent or null "max"
// falls back to the count of rows.
DeviceLimit DeviceLimit::fromData(const Json &data) {
    DeviceLimit out;
    if (const Json *list = memberOf(data, "devices"); list && list->is_array())
        for (const Json &device : *list) {
            // Entries that are not objects leave no row, so a list of three with one bare string
            // counts as 2 when "max" is missing.
            if (!device.is_object()) continue;
            const QString name = textOfField(device, "device_name");
            const QString platform = textOfField(device, "platform");
            out.devices.push_back(
                {name.isEmpty() ? platform : name,
                 platform + u"  "_s +
                     time_text::instantText(memberOf(device, "last_seen_at"), time_text::Part::DateAndTime, QString()),
                 textOfField(device, "install_id")});
        }
    // Numbers of panel answers come as numbers or as texts.
    if (const Json *max = memberOf(data, "max"); max && !max->is_null())
        out.limit = max->is_string() ? QString::fromStdString(max->get<std::string>()).trimmed().toLongLong()
                                     : asWholeNumber(*max).value_or(0);
    else out.limit = out.devices.size();
    return out;
}
