#pragma once
// The HTTP message to a network display: one POST at a time, each on a
// connection of its own that is closed when the exchange ends, so nothing
// stays open between deliveries. Not thread-safe: the delivery worker creates,
// uses and destroys a poster on its own thread.
//
// Time-outs: 1 s for lookup + connect, then 1 s for the reply counted from the
// moment the connection is ready. The Interrupt ends a hung exchange at once.
//
// The client (libcurl) lives in a module, liborvanta-http.so, opened by the
// first make_http_poster(): start-up loads none of its libraries, and a ticker
// whose LED output never speaks HTTP never loads them.
#include <memory>
#include <string>

#include "led/wait.hpp"

namespace orv::led {

class HttpPoster {
 public:
  enum class Outcome {
    replied,      // any HTTP reply, whatever its status
    failed,       // no connection, time-out, no usable reply, unusable URL
    interrupted,  // the Interrupt was requested; nothing more should be sent
  };

  virtual ~HttpPoster() = default;

  // What came back, for the requests that want it.
  struct Reply {
    long status = 0;                   // the HTTP status
    std::string body;                  // the reply's body, up to `limit` bytes
    size_t limit = size_t{64} * 1024;  // a longer body fails the exchange
  };

  // POSTs `body` to `url` with "Content-Type: application/json". The reply's
  // body is read and dropped.
  virtual Outcome post(const std::string& url, const std::string& body, const Interrupt& interrupt) = 0;

  // The same exchange, keeping the status and the body in `reply`; with
  // `get`, a GET without a body instead. The same time-outs bound it.
  virtual Outcome request(bool get, const std::string& url, const std::string& body, Reply& reply,
                          const Interrupt& interrupt) = 0;
};

// A new poster. Throws orv::Error when there is no HTTP client: the module
// cannot be opened, or libcurl cannot be initialised.
std::unique_ptr<HttpPoster> make_http_poster();

// The HTTP client is installed (its module is there); loads nothing. A module
// whose libraries have gone since makes make_http_poster() throw instead.
bool http_client_present();

}  // namespace orv::led

// The module's one exported symbol: a new poster owned by the caller, or
// nullptr when libcurl cannot be initialised.
extern "C" orv::led::HttpPoster* orvanta_http_poster();
