#pragma once
// A UDP port for a test's LAN discovery.

#include <QHostAddress>
#include <QUdpSocket>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <random>

namespace testsupport {

// A UDP port nothing holds, below the range the system hands out for port 0.
// Test processes run side by side: a socket one of them binds to port 0
// could otherwise take the port another found free before that one's
// managers bind it ("The bound address is already in use").
inline uint16_t FreeUdpPort() {
  static std::mt19937 random(std::random_device{}());
  int handedOut = 32768;
  std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> handedOut;
  std::uniform_int_distribution<int> below(10000, std::max(10001, handedOut - 1));
  for (int tries = 0; tries < 1000; ++tries) {
    const auto port = static_cast<uint16_t>(below(random));
    QUdpSocket s;
    if (s.bind(QHostAddress::AnyIPv4, port, QAbstractSocket::DontShareAddress)) return port;
  }
  return 0;
}

}  // namespace testsupport
