// The address handling that POSIX sockets and Winsock spell alike; only the
// system headers that declare it differ.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <cstdint>
#include <cstring>

#include "util/socket.hpp"

namespace orv::sock {

// A zero-filled Address gives family 0, for which port_of answers -1.
int Address::family() const { return reinterpret_cast<const sockaddr*>(bytes)->sa_family; }

bool is_ipv6_address(const std::string& text) {
  in6_addr out{};
  return inet_pton(AF_INET6, text.c_str(), &out) == 1;
}

Address loopback(int port) {
  static_assert(sizeof(sockaddr_storage) <= sizeof(Address::bytes));
  Address a;
  auto* in = reinterpret_cast<sockaddr_in*>(a.bytes);
  in->sin_family = AF_INET;
  // The field is in network byte order: 8080 is 0x1F90 and is stored as the bytes 1F 90. The cast
  // keeps 16 bits, so port must lie in 0 to 65535.
  in->sin_port = htons(static_cast<std::uint16_t>(port));
  in->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.len = sizeof(sockaddr_in);
  return a;
}

// len must not exceed the 128 bytes of Address. The result is a copy, so it outlives the source
// buffer, such as the resolver's list.
Address address_of(const void* bytes, size_t len) {
  Address a;
  std::memcpy(a.bytes, bytes, len);
  a.len = static_cast<int>(len);
  return a;
}

int port_of(const Address& a) {
  if (a.family() == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in*>(a.bytes)->sin_port);
  if (a.family() == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6*>(a.bytes)->sin6_port);
  return -1;
}

}  // namespace orv::sock
