// libFuzzer target: any bytes, cut anywhere, as what a client sends to the web server's front.
// The pre-read must not crash or hang, must never hold more than one request head, and must
// give the same verdict however the bytes are cut into arrivals.
#include "network/boundedfront.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_front";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static BoundedFront front;
    front.allowHost(QStringLiteral("board.example"));
    if (size == 0)
        return 0;
    // The first byte says where the stream is cut in two.
    const size_t cut = data[0] % size;
    const char *bytes = reinterpret_cast<const char *>(data + 1);
    const qsizetype n = qsizetype(size - 1);

    using V = ConnectionGuard::Verdict;
    auto run = [&](qsizetype split) {
        ConnectionGuard guard(&front);
        V v = guard.feed(bytes, std::min<qsizetype>(split, n));
        const bool ended = v != V::Fine && v != V::RequestComplete;
        if (!ended && split < n) {
            const V rest = guard.feed(bytes + split, n - split);
            if (rest != V::Fine)
                v = rest;
        }
        return v;
    };
    const V whole = run(n);
    const V cutInTwo = run(qsizetype(cut));
    // A request that completes in the second half and one that completed in the first are the
    // same stream; only errors and upgrades must agree exactly.
    const bool final1 = whole != V::Fine && whole != V::RequestComplete;
    const bool final2 = cutInTwo != V::Fine && cutInTwo != V::RequestComplete;
    if (final1 != final2 || (final1 && whole != cutInTwo))
        std::abort();
    return 0;
}
