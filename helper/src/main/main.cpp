/*
 * Runs the helper service, pinned to the expected engine digest.
 */
#include <string>

#include "service/engine_digest.h"
#include "service/service_entry.h"

int main() { return pelko::helper::runServiceProcess(std::string(pelko::helper::expectedEngineDigest())); }
