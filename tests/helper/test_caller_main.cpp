// helper_test_caller: a tiny HTTP caller of the helper. Copied next to the
// helper under the client's name (PelkoClient) it shows that the client is let
// in; under any other name it shows that other programs are kept out.
//   helper_test_caller <port> <target>    prints "<status>\n<body>"
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/http_client.h"

int main(int argc, char **argv) {
    if (argc != 3) return 2;
    const auto port = static_cast<std::uint16_t>(std::atoi(argv[1]));
    const auto reply = pelko::testing::httpExchange(port, pelko::testing::buildRequest("POST", argv[2], port));
    if (!reply) return 1;
    std::printf("%d\n%s", reply->status, reply->body.c_str());
    return 0;
}
