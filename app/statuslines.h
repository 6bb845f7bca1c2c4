#pragma once

#include "windows/untremote.h"

#include <QString>

class BrokerLink;
class MatchStore;
class RemoteLink;

// What the operator reads of the links and the files, in one place: the remote window's facts,
// the console's link lines, a court published twice, a save the disk refused. Texts only: when
// each is said is the program's.
namespace StatusLines {

// This machine's address on the local network, as a phone there reaches it.
QString lanAddress();
// Why the phone server is not listening on the port set.
QString remoteError(const RemoteLink &remote, int port);
// The remote window's facts; no link: the remote is off.
RemoteFacts remoteFacts(const RemoteLink *remote, int port, const QString &lanAddress);
QString duplicate(const BrokerLink &broker);
// The console's lines of both links, each link that is on.
QString links(const RemoteLink *remote, int port, const BrokerLink *broker);
// The refused save as it stands on the board and the console.
QString saveError(const MatchStore &store);

} // namespace StatusLines
