#pragma once
// The HTTP message to a network display: one POST at a time over one reused
// libcurl handle (its DNS cache), each on a connection of its own that is
// closed when the exchange ends, so nothing stays open between deliveries.
// Not thread-safe: the delivery worker creates, uses and destroys it on its
// own thread.
//
// Time-outs: 1 s for lookup + connect, then 1 s for the reply counted from the
// moment the connection is ready. The transfer runs through
// curl's multi interface so that our own poll loop also watches the
// Interrupt: a stop or disconnect ends a hung exchange at once instead of at
// curl's next progress tick, which comes only about once a second when idle.
#include <memory>
#include <string>

#include "led/wait.hpp"

using CURL = void;
using CURLM = void;
struct curl_slist;

namespace orv::led {

class HttpPoster {
 public:
  enum class Outcome {
    replied,      // any HTTP reply, whatever its status
    failed,       // no connection, time-out, no usable reply, unusable URL
    interrupted,  // the Interrupt was requested; nothing more should be sent
  };

  HttpPoster();  // throws orv::Error when libcurl cannot be initialised
  HttpPoster(const HttpPoster&) = delete;
  HttpPoster& operator=(const HttpPoster&) = delete;

  // POSTs `body` to `url` with "Content-Type: application/json". The reply's
  // body is read and dropped.
  Outcome post(const std::string& url, const std::string& body, const Interrupt& interrupt);

 private:
  static int on_ready(void* self, char*, char*, int, int);

  // Destroyed in reverse order: the easy handle, then the multi handle that
  // holds its open connections.
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers_;
  std::unique_ptr<CURLM, int (*)(CURLM*)> multi_;
  std::unique_ptr<CURL, void (*)(CURL*)> easy_;
  Deadline reply_deadline_ = kNoDeadline;  // set once the connection is ready
};

}  // namespace orv::led
