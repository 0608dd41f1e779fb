/*
 * Holds one subscription for its own lifetime and passes each reported list of kinds to the
 * handler, reporting exceptions the handler throws instead of letting them reach the service.
 */
#include "manager/shell/connectivity_manager.h"

#include "common/caught.h"

using namespace Qt::StringLiterals;

ConnectivityManager::ConnectivityManager(Connectivity &connectivity,
                                         std::function<void(QList<ConnectivityKind>)> onConnectivityChanged)
    : _subscription(connectivity.subscribe([fn = std::move(onConnectivityChanged)](QList<ConnectivityKind> kinds) {
          if (!fn) return;
          try {
              fn(std::move(kinds));
          } catch (...) {
              reportCaught(u"connectivity handler"_s);
          }
      })) {}
