// libFuzzer target: any bytes as a message from a remote client. Parsing must not crash or hang,
// and whatever it accepts is one of the protocol's messages with sane fields.
#include "network/remoteprotocol.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const RemoteMessage m = RemoteMessage::parse(bytes);
    switch (m.type) {
    case RemoteMessage::Type::Invalid:
        break;
    case RemoteMessage::Type::Auth:
        if (m.pin.size() > 16)
            std::abort();
        break;
    case RemoteMessage::Type::Command:
        if (!remoteCommands().contains(m.command) || m.version < 0 || m.at < -1)
            std::abort();
        break;
    case RemoteMessage::Type::Ping:
        break;
    }
    return 0;
}
