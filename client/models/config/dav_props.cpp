/*
 * Writes the backup target by hand, keeping the Required password key but blanking its value.
 */
#include "models/config/dav_props.h"

Json DAVProps::toJson() const {
    Json j = Json::object();
    j["uri"] = uri;
    j["user"] = user;
    j["password"] = std::string();
    j["fileName"] = fileName;
    return j;
}
