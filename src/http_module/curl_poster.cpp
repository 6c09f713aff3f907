// The HTTP client on libcurl (module liborvanta-http.so): one reused easy
// handle (its DNS cache), each exchange on a connection of its own. The
// transfer runs through curl's multi interface so that our own poll loop also
// watches the Interrupt: a stop or disconnect ends a hung exchange at once
// instead of at curl's next progress tick, which comes only about once a
// second when idle.
#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "led/http_poster.hpp"
#include "led/net.hpp"
#include "util/error.hpp"

namespace orv::led {
namespace {

size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

// Keeps the body up to its limit; a longer one ends the transfer (failed).
size_t keep(char* data, size_t size, size_t count, void* to) {
  auto* reply = static_cast<HttpPoster::Reply*>(to);
  const size_t n = size * count;
  if (reply->body.size() + n > reply->limit) return 0;
  reply->body.append(data, n);
  return n;
}

void set(CURL* easy, CURLoption opt, auto value) {
  CURLcode rc = curl_easy_setopt(easy, opt, value);
  if (rc != CURLE_OK) throw Error(std::string("curl_easy_setopt: ") + curl_easy_strerror(rc));
}

class CurlPoster final : public HttpPoster {
 public:
  CurlPoster();  // throws orv::Error when libcurl cannot be initialised
  CurlPoster(const CurlPoster&) = delete;
  CurlPoster& operator=(const CurlPoster&) = delete;

  Outcome post(const std::string& url, const std::string& body, const Interrupt& interrupt) override;
  Outcome request(bool get, const std::string& url, const std::string& body, Reply& reply,
                  const Interrupt& interrupt) override;

 private:
  Outcome perform(const Interrupt& interrupt);
  static int on_ready(void* self, char*, char*, int, int);

  // Destroyed in reverse order: the easy handle, then the multi handle that
  // holds its open connections.
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers_;
  std::unique_ptr<CURLM, void (*)(CURLM*)> multi_;
  std::unique_ptr<CURL, void (*)(CURL*)> easy_;
  Deadline reply_deadline_ = kNoDeadline;  // set once the connection is ready
};

CurlPoster::CurlPoster()
    : headers_(nullptr, curl_slist_free_all),
      multi_(nullptr, [](CURLM* m) { curl_multi_cleanup(m); }),
      easy_(nullptr, curl_easy_cleanup) {
  static std::once_flag global_init;
  std::call_once(global_init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  easy_.reset(curl_easy_init());
  multi_.reset(curl_multi_init());
  headers_.reset(curl_slist_append(nullptr, "Content-Type: application/json"));
  if (!easy_ || !multi_ || !headers_) throw Error("libcurl could not be initialised");
  // Large bodies (over 1 MiB with curl 7.88) would otherwise wait for a
  // "100 Continue" that small displays never send. And the display may close
  // the connection as soon as it has replied: we send nothing more on it.
  for (const char* header : {"Expect:", "Connection: close"}) {
    curl_slist* list = headers_.release();
    curl_slist* more = curl_slist_append(list, header);
    headers_.reset(more ? more : list);
  }
  CURL* easy = easy_.get();
  set(easy, CURLOPT_HTTPHEADER, headers_.get());
  set(easy, CURLOPT_WRITEFUNCTION, &discard);
  set(easy, CURLOPT_NOSIGNAL, 1L);
  set(easy, CURLOPT_NOPROXY, "*");
  set(easy, CURLOPT_PROTOCOLS_STR, "http");
  set(easy, CURLOPT_USERAGENT, "Orvanta/" ORVANTA_VERSION);
  // Every delivery makes a connection of its own and closes it when done: a
  // display keeps no connection of ours between ticks.
  set(easy, CURLOPT_FRESH_CONNECT, 1L);
  set(easy, CURLOPT_FORBID_REUSE, 1L);
  set(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(kConnectTimeout.count()));
  // A backstop only; the reply deadline in post() is the real bound.
  set(easy, CURLOPT_TIMEOUT_MS, static_cast<long>((kConnectTimeout + kReplyTimeout).count()));
  // Without it a lookup that never answers holds the transfer ~10 s, and
  // removing a transfer would wait for its lookup thread.
  set(easy, CURLOPT_QUICK_EXIT, 1L);
  set(easy, CURLOPT_PREREQFUNCTION, &CurlPoster::on_ready);
  set(easy, CURLOPT_PREREQDATA, this);
}

int CurlPoster::on_ready(void* self, char*, char*, int, int) {
  static_cast<CurlPoster*>(self)->reply_deadline_ = Clock::now() + kReplyTimeout;
  return CURL_PREREQFUNC_OK;
}

HttpPoster::Outcome CurlPoster::post(const std::string& url, const std::string& body, const Interrupt& interrupt) {
  CURL* easy = easy_.get();
  if (curl_easy_setopt(easy, CURLOPT_URL, url.c_str()) != CURLE_OK ||
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size())) != CURLE_OK ||
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data()) != CURLE_OK ||
      curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &discard) != CURLE_OK) {
    return Outcome::failed;
  }
  return perform(interrupt);
}

HttpPoster::Outcome CurlPoster::request(bool get, const std::string& url, const std::string& body, Reply& reply,
                                        const Interrupt& interrupt) {
  CURL* easy = easy_.get();
  reply.status = 0;
  reply.body.clear();
  bool ok = curl_easy_setopt(easy, CURLOPT_URL, url.c_str()) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &keep) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, &reply) == CURLE_OK;
  if (ok && get) {
    ok = curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L) == CURLE_OK;
  } else if (ok) {
    ok = curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size())) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data()) == CURLE_OK;
  }
  Outcome outcome = ok ? perform(interrupt) : Outcome::failed;
  if (outcome == Outcome::replied) curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &reply.status);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &discard);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, nullptr);
  return outcome;
}

HttpPoster::Outcome CurlPoster::perform(const Interrupt& interrupt) {
  CURL* easy = easy_.get();
  CURLM* multi = multi_.get();
  reply_deadline_ = kNoDeadline;
  if (curl_multi_add_handle(multi, easy) != CURLM_OK) return Outcome::failed;

  Outcome outcome = Outcome::failed;
  for (;;) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) break;
    int queued = 0;
    bool done = running == 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
      if (msg->msg == CURLMSG_DONE) {
        done = true;
        if (msg->data.result == CURLE_OK) outcome = Outcome::replied;
      }
    }
    if (done) break;
    if (Clock::now() >= reply_deadline_) break;  // no reply in time: failed

    // The wake-up is a socket where curl needs one (Windows).
    curl_waitfd wake{static_cast<curl_socket_t>(interrupt.fd), CURL_WAIT_POLLIN, 0};
    // curl wakes earlier for its own timers (connect time-out, lookups).
    int timeout = poll_timeout_ms(reply_deadline_);
    if (timeout < 0 || timeout > 1000) timeout = 1000;
    curl_multi_poll(multi, interrupt.fd >= 0 ? &wake : nullptr, interrupt.fd >= 0 ? 1 : 0, timeout, nullptr);
    if (wake.revents && interrupt.fired()) {
      outcome = Outcome::interrupted;
      break;
    }
  }
  // Removing an unfinished transfer closes its connection; QUICK_EXIT keeps a
  // lookup in progress from being waited for.
  curl_multi_remove_handle(multi, easy);
  return outcome;
}

}  // namespace
}  // namespace orv::led

extern "C" orv::led::HttpPoster* orvanta_http_poster() {
  try {
    return new orv::led::CurlPoster();
  } catch (const std::exception&) {
    return nullptr;
  }
}
