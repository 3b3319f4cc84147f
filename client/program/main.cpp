// The program: the network link lives for the whole process, around the
// application's entry.
#include "client/app.h"
#include "client/net_connection.h"

int main() {
  client::NetLink = new client::CNetConnection;
  int result = client::WinMain();
  // Sends the logout letter while still connected.
  delete client::NetLink;
  client::NetLink = nullptr;
  // The entry answers 1 for a normal end and 0 when no window could be made;
  // the shell expects 0 for success.
  return result == 1 ? 0 : 1;
}
