/*
 * Supplies the controller's factory for Dexcom Share clients on libcurl.
 */
#include "DexcomShareClientFactory.h"

#include "CurlHttpTransport.h"
#include "DexcomShareClient.h"

namespace dorvelle {

ShareClientFactory makeDexcomShareClientFactory() {
    // Each call builds a new transport, so two clients share no connection or state.
    return [](DexcomRegion region, const QString& accountName,
              const QString& password) -> std::shared_ptr<ShareClient> {
        return DexcomShareClient::create(region, accountName, password,
                                         std::make_shared<CurlHttpTransport>(), timerWaiter());
    };
}

} // namespace dorvelle
